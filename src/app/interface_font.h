#pragma once

#include <QString>
#include <filesystem>

namespace program {

enum class FontSource
{
    System,
    Folder,
    Missing
};

// Makes `family` available to the program: the system's own when it has one,
// else from the font files of `folder` (the Windows release brings the
// window's font in fonts/ beside the program, for a Windows without it).
// Needs the QGuiApplication; call it before the window is made.
FontSource provideFontFamily(const QString& family, const std::filesystem::path& folder);

} // namespace program
