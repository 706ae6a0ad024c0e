#pragma once

#include <filesystem>
#include <optional>

// The document that ヘルプ → 目次 hands to the desktop, looked for from the
// program's folder, never the current one. The first that is a file wins:
//  1. "Vistora.hlp" beside the program;
//  2. the manual "manual.html" beside the program, as in the build tree;
//  3. the installed manual, "../../share/doc/miramido/manual.html" from the
//     program's folder "<prefix>/lib/miramido".
// Nothing when there is none of them.
std::optional<std::filesystem::path> findHelpDocument(const std::filesystem::path& programFolder);
