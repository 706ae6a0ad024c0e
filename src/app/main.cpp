#include "window/main.h"

#include "catalogue/folder_selection.h"
#include "platform/files.h"
#include "platform/native_names.h"
#include "platform/qt_dialogs.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(platform::programName);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/miramido.png")));
    platform::installQtTranslation();

    // QApplication::arguments() would turn bytes that are not UTF-8 into
    // U+FFFD; the raw arguments (Qt's own options taken out) keep them.
    const QStringList arguments = platform::nativeArguments(argc, argv);

    platform::QtDialogs dialogs;
    Main window(dialogs, catalogue::commandLineFromArguments(arguments), platform::programFolder());
    dialogs.setParent(&window);
    window.show();
    return QApplication::exec();
}
