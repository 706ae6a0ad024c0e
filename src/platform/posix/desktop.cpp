/*
 * Opens a path that exists through the desktop's handler for its file URL.
 */
#include "desktop.h"

#include "native_names.h"

#include <QDesktopServices>
#include <filesystem>

namespace platform {

bool openWithDesktop(const QString& absolutePath)
{
    // Passed to exists so that a failed lookup counts as false instead of throwing.
    std::error_code error;
    if (std::filesystem::exists(toPath(absolutePath), error))
        QDesktopServices::openUrl(fileUrl(absolutePath));
    return true;
}

void allowToComeForward(qint64) {}

} // namespace platform
