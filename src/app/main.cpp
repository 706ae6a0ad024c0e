#include "window/main.h"

#include "catalogue/folder_selection.h"
#include "platform/files.h"
#include "platform/qt_dialogs.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(platform::programName);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/miramido.png")));
    platform::installQtTranslation();

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    platform::QtDialogs dialogs;
    Main window(dialogs, catalogue::commandLineFromArguments(arguments), platform::programFolder());
    dialogs.setParent(&window);
    window.show();
    return QApplication::exec();
}
