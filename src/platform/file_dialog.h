#pragma once

#include "dialogs.h"

#include <QString>
#include <QtGui/qwindowdefs.h>
#include <cstdint>
#include <optional>

namespace platform {

// The system's own open-file dialog, where Qt's cannot be set up as the
// program needs it. On Windows Qt's dialog offers items that are no files on
// a disk (a phone, a camera over USB, a .zip folder) and hands back a copy in
// the temporary folder, and it makes the folder browsed the process's current
// directory. This one offers files on a disk only and leaves the current
// directory as it is. Shown over the window `owner` with one filter entry,
// named as its pattern, in the folder `startFolder` (empty: the current
// directory), with the system's own title. Cancelled, it gives an empty
// choice. Nothing where the system has no such dialog (POSIX systems) or it
// cannot be made: Qt's dialog serves then.
std::optional<OpenFileChoice> showSystemOpenDialog(WId owner, const QString& filter,
                                                   const QString& startFolder);

// The system's open-file dialog as showSystemOpenDialog sets it up, read back
// from the dialog before it shows.
struct SystemOpenDialogSetup
{
    std::uint32_t options = 0;  // the system's option flags (FOS_...)
    QString folder;             // shown first
    unsigned fileTypeIndex = 0; // the filter entry chosen, from 1
};
std::optional<SystemOpenDialogSetup> systemOpenDialogSetup(const QString& filter,
                                                           const QString& startFolder);

} // namespace platform
