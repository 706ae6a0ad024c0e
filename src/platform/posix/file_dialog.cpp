#include "file_dialog.h"

namespace platform {

// Qt's dialog lists files on a disk and leaves the current directory alone.
std::optional<OpenFileChoice> showSystemOpenDialog(WId, const QString&, const QString&)
{
    return std::nullopt;
}

std::optional<SystemOpenDialogSetup> systemOpenDialogSetup(const QString&, const QString&)
{
    return std::nullopt;
}

} // namespace platform
