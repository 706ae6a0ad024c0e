/*
 * Looks for a font family in the system first and then among the font files of a folder,
 * registering them with Qt one at a time until the family turns up.
 */
#include "app/interface_font.h"

#include "platform/native_names.h"

#include <QFontDatabase>
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace program {

namespace {

bool isFontFile(const std::filesystem::directory_entry& entry)
{
    static const std::array<std::string, 4> extensions = {".ttf", ".otf", ".ttc", ".otc"};
    std::string extension = entry.path().extension().string();
    // Lower case lets "A.TTF" match ".ttf". The unsigned char matters because tolower() is
    // undefined for negative values other than EOF.
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::error_code error;
    return std::ranges::find(extensions, extension) != extensions.end() &&
           entry.is_regular_file(error);
}

} // namespace

FontSource provideFontFamily(const QString& family, const std::filesystem::path& folder)
{
    if (QFontDatabase::hasFamily(family))
        return FontSource::System;
    std::error_code error;
    // A folder that cannot be opened sets the error and gives an empty range, so the result is
    // Missing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!isFontFile(entry))
            continue;
        if (QFontDatabase::addApplicationFont(platform::fromPath(entry.path())) != -1 &&
            QFontDatabase::hasFamily(family))
            return FontSource::Folder;
    }
    return FontSource::Missing;
}

} // namespace program
