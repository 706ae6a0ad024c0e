// Folder selection and folder scan: the handlers of Main that choose the work
// folder and fill the photo table from it.

#include "catalogue/folder_scan.h"
#include "catalogue/folder_selection.h"
#include "catalogue/module1.h"
#include "platform/files.h"
#include "platform/message_texts.h"
#include "window/main.h"

#include <QPushButton>

using texts::messageTitle;

void Main::Form_Load()
{
    const auto choice = catalogue::selectFromCommandLine(commandLine_);
    if (!choice)
        return; // the program starts with an empty table
    selectFolder(choice->work_dir, choice->disp_dir);
}

void Main::k_open_Click()
{
    const auto choice =
        catalogue::selectFromDialog(dialogs_.openFileDialog(QStringLiteral("*.jpg")));
    if (!choice)
        return; // cancelled: table, folder texts and current directory stay
    selectFolder(choice->work_dir, choice->disp_dir);
}

void Main::m_open_Click()
{
    k_open_Click();
}

// Makes the work folder current, then scans it. A folder that cannot be
// entered is a failure like any other outside the export: a message, and
// nothing changes.
void Main::selectFolder(const QString& workDir, const QString& dispDir)
{
    if (!platform::changeDirectory(workDir)) {
        dialogs_.messageBox(workDir + QLatin1Char(' ') + catalogue::cannotOpenText, messageTitle);
        return;
    }
    work_dir = workDir;
    disp_dir = dispDir;
    z_read_sort();
}

void Main::z_read_sort()
{
    const catalogue::ScanResult scan = catalogue::scanCurrentFolder(Module1);
    if (scan == catalogue::ScanResult::NothingFound) {
        // No title of its own: the box shows the program's name.
        dialogs_.messageBox(catalogue::nothingFoundText, QString());
        return;
    }
    z_show_data();
    enablePhotoCommands();
    if (scan == catalogue::ScanResult::Overfilled)
        dialogs_.messageBox(catalogue::overfilledText, messageTitle);
}
