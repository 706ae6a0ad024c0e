/*
 * Opens a path with the desktop's own handler if something exists there; the result is true in
 * either case.
 */
#include "desktop.h"

#include "native_names.h"

#include <QDesktopServices>
#include <QUrl>
#include <filesystem>

namespace platform {

bool openWithDesktop(const QString& absolutePath)
{
    std::error_code error;
    if (std::filesystem::exists(toPath(absolutePath), error))
        QDesktopServices::openUrl(QUrl::fromLocalFile(absolutePath));
    return true;
}

void allowToComeForward(qint64) {}

} // namespace platform
