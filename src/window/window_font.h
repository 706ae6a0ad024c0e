#pragma once

class QWidget;

// The one font family of the window, its controls and its menus. On a system
// without it, the start-up provides it from the release's own font file
// (src/app/interface_font.h).
inline constexpr char windowFontFamily[] = "IPAPGothic";

// Gives `window` and its controls that font, and says once what to install
// when the system has no such family. The dialogs, windows of their own, keep
// the desktop's.
void useWindowFont(QWidget& window);
