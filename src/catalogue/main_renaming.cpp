// Lower-case renaming of every listed photo file.

#include "catalogue/module1.h"
#include "catalogue/renaming.h"
#include "platform/message_texts.h"
#include "window/main.h"

#include <QLabel>

void Main::k_komoji_Click()
{
    // The comment box is not stored first: what was typed stays in the box.
    const auto failure = catalogue::lowerCaseFileNames(Module1);
    l_file_name->setText(Module1.file_name[static_cast<std::size_t>(Module1.photo_index)]);
    if (failure) {
        dialogs_.messageBox(failure->oldName + QLatin1Char(' ') + catalogue::cannotRenameText,
                            texts::errorTitle);
        return;
    }
    dialogs_.messageBox(catalogue::renamedText, texts::messageTitle);
}
