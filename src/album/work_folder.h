#pragma once

#include "platform/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace album {

// The folder whose photos the album holds: the path as it was named, to make
// it current, and the path as messages show it (its folders spelled as they
// are stored on disk).
struct WorkFolder
{
    QString path;
    QString shownPath;
    bool operator==(const WorkFolder&) const = default;
};

// The program's arguments as one command line: joined by single spaces, since
// a path with blanks typed without quotes arrives as several arguments, and
// with one pair of enclosing double quotes removed. When that line names
// nothing but the first argument names a file, as when the shell expands a
// pattern into many paths, the first argument alone.
QString commandLineFromArguments(const QStringList& arguments);

// The folder of the JPEG file that the command line names, or nothing when
// it names none. Only the folder and the form of the name count; the file
// itself is never opened.
std::optional<WorkFolder> folderFromCommandLine(const QString& commandLine);

// The folder of the file chosen in the open-file dialog; nothing when the
// dialog was cancelled. Any file will do: its folder is what is opened.
std::optional<WorkFolder> folderFromDialog(const platform::OpenFileChoice& choice);

// Whether a drop of `urls` is what the open dialog could give: the first of
// them a file or folder on this computer. A drop of several opens the first.
bool isLocalDrop(const QList<QUrl>& urls);

// The folder that a drop of `urls` opens: the first item itself when it is a
// folder, else its folder, whatever its kind, as in the open dialog. Nothing
// when the drop is not local. The item is looked up only to tell a folder.
std::optional<WorkFolder> folderFromDrop(const QList<QUrl>& urls);

// The text after the first "." of the name (the whole name without one) is
// exactly "jpg" or "JPG".
bool hasJpegExtension(const QString& fileName);

} // namespace album
