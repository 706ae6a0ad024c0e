#include "app/application_setup.h"

#include "app/deferred_icon_style.h"
#include "app/interface_font.h"
#include "platform/files.h"
#include "program_info.h"
#include "window/qt_dialogs.h"
#include "window/window_font.h"

#include <QApplication>

namespace program {

void setUpApplication()
{
    QApplication::setApplicationName(platform::programName);
    // The desktop matches the window to its entry by this id.
    QApplication::setDesktopFileName(QString::fromLatin1(desktopId));
    installQtTranslation();
    deferExtensionIcons();
    // A Windows without the window's font takes the one the release brings.
    provideFontFamily(QString::fromLatin1(windowFontFamily), platform::programFolder() / "fonts");
}

} // namespace program
