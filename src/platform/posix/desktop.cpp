#include "desktop.h"

#include "native_names.h"

#include <QDesktopServices>
#include <QUrl>
#include <filesystem>

namespace platform {

void openWithDesktop(const QString& absolutePath)
{
    std::error_code error;
    if (!std::filesystem::exists(toPath(absolutePath), error))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(absolutePath));
}

void allowToComeForward(qint64) {}

} // namespace platform
