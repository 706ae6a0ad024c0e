#pragma once

#include "platform/dialogs.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace catalogue {

// The work folder as it was named (to change directory) and as it is shown.
struct FolderChoice
{
    QString work_dir;
    QString disp_dir;
};

// The program's arguments as one command line: joined by single spaces, since
// a path with blanks typed without quotes arrives as several arguments, and
// with one pair of enclosing double quotes removed.
QString commandLineFromArguments(const QStringList& arguments);

// The start-up selection: the folder of the JPEG file that the command line
// names, or nothing when it names none. Only the folder and the form of the
// name count; the file itself is never opened.
std::optional<FolderChoice> selectFromCommandLine(const QString& commandLine);

// The selection through the open-file dialog; nothing when it was cancelled.
std::optional<FolderChoice> selectFromDialog(const platform::OpenFileChoice& choice);

// The text after the first "." of the name (the whole name without one) is
// exactly "jpg" or "JPG".
bool hasJpegExtension(const QString& fileName);

inline const QString cannotOpenText = QStringLiteral("を開けません");

} // namespace catalogue
