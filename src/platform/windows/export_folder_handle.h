#pragma once

#include "export_folder.h"
#include "files.h"
#include "unnamed_copies.h"
#include "windows_files.h"

#include <QString>
#include <vector>

namespace platform {

// The copies' names are paths in the export folder.
struct ExportFolder::Handle
{
    QString name;
    // Held open without delete sharing: while the export runs, nobody can
    // move, rename or remove the folder, nor put another in its place.
    windows::UniqueHandle folder;
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    std::vector<UnnamedCopy<QString>> unnamed;

    QString inside(const QString& file) const { return name + separator + file; }
};

} // namespace platform
