#include "album/album.h"
#include "album/work_folder.h"
#include "app/application_setup.h"
#include "app/command_line_answer.h"
#include "platform/console.h"
#include "platform/end_requests.h"
#include "platform/files.h"
#include "platform/native_names.h"
#include "platform/running_mark.h"
#include "window/main_window.h"
#include "window/qt_dialogs.h"

#include <QApplication>
#include <cstdlib>

int main(int argc, char* argv[])
{
    // Answered before Qt starts, so that no display is needed.
    if (const auto answer = program::answerWithoutWindow(platform::nativeArguments(argc, argv))) {
        return platform::writeStandardOutput(*answer) ? EXIT_SUCCESS : EXIT_FAILURE;
    }

    // Held from the start, so that an installer run now finds the program.
    const platform::RunningMark running;
    QApplication app(argc, argv);
    program::setUpApplication();

    // QApplication::arguments() would turn bytes that are not UTF-8 into
    // U+FFFD; the raw arguments (Qt's own options taken out) keep them.
    const QStringList arguments = platform::nativeArguments(argc, argv);

    album::Album album;
    QtDialogs dialogs;
    MainWindow window(album, dialogs, platform::programFolder());
    // The folder named on the command line is open, and its first photo
    // shown, before the window first appears.
    // Another program that has the folder open comes forward instead.
    if (!window.openCommandLine(album::commandLineFromArguments(arguments)))
        return EXIT_SUCCESS;
    // The folder is held by its full path from here: the folder the program
    // was started in (a photo's, on a memory card) is let go.
    platform::leaveStartFolder();
    dialogs.setParent(&window);
    // A signal to end keeps what was typed since the last pause.
    const platform::EndRequests endRequests([&window] { window.keepBeforeEnd(); });
    window.show();
    return QApplication::exec();
}
