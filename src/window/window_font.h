#pragma once

// The one font family of the window, its controls and its menus. On a system
// without it, the start-up provides it from the release's own font file
// (src/app/interface_font.h).
inline constexpr char windowFontFamily[] = "IPAPGothic";
