#pragma once

#include "date_text.h"
#include "file_stamp.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {

// A file operation that did not complete. Its text names the file and the
// system's reason, for the log; the user sees the command's own message.
class FileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The separator of folders in a path, as the user sees it and as the system
// takes it.
extern const QChar separator;

// What the folder's scan takes of a file: its last-modified time, local
// time, whole seconds, and its size in bytes.
struct FileTimeAndSize
{
    OleDate modified = 0;
    std::int64_t size = 0;
};

// A photo file as its folder's listing finds it.
struct ListedFile
{
    QString name;
    FileTimeAndSize file;
};

// The "*.jpg" listing of the folder `folder`: names that end in ".jpg" in
// any letter case and that are regular files (a symbolic link counts when it
// leads to one), each with its time and size (a link's those of the file it
// leads to), found in the same one look at the folder. A folder that keeps
// its names in an order of its own (on Windows) lists them in that order;
// where the directory's own order is arbitrary (on POSIX systems), the names
// come sorted as a case-insensitive file system lists them: by
// listingOrderLess. Photos taken in the same second keep one order from run
// to run. Throws FileError when the folder cannot be listed, also when its
// listing breaks off part way (a card pulled out, a network share gone): a
// short listing never passes for a whole one.
std::vector<ListedFile> listJpegFiles(const QString& folder);

// The order in which the Windows file system keeps the names of a folder:
// letter case ignored, names equal but for case then by their exact text.
bool listingOrderLess(const QString& a, const QString& b);

// The name that the last component of `folderPath` has on disk: the same text
// on a case-sensitive file system, the stored letter case on one that ignores
// case. Empty when no such folder exists.
std::optional<QString> storedFolderName(const QString& folderPath);

QString currentDirectory();

// The folder `folder` as an absolute path, without the steps that stay where
// they are ("./"): a relative one is taken from the current directory, now;
// a bare drive ("C:") is its root.
QString absoluteFolder(const QString& folder);

// The path of the file `name` in the folder `folder`.
QString pathInFolder(const QString& folder, const QString& name);

// Renames the file `from` of the folder `folder` to `to` there, without ever
// replacing another file. Where `to` is the same file (a file system that
// ignores case: the folder's listing holds `from` but no entry spelled as
// `to`), the spelling still changes. Throws FileError.
void renameNoReplace(const QString& folder, const QString& from, const QString& to);

// Opens the photo file `path` for reading, without waiting on anything else
// that may stand under its name, and gives the stamp of what it opened (its
// size among it), or nothing. Only a regular file with content is left open
// in `file`. On Windows another program may rename or delete the photo
// while it is open.
std::optional<FileStamp> openPhoto(const QString& path, QFile& file);

// The folder that holds the running program.
std::filesystem::path programFolder();

// The pattern with which the open dialog lists the files that the filter
// `filter` ("*.jpg") names, in any letter case. Qt's own dialog takes
// brackets for a choice of letters; Windows' dialog matches as the system's
// wildcards do (a bracket is a bracket there) and ignores case already.
QString dialogNamePattern(const QString& filter);

// Whether the folder `folder` is the system's folder for temporary files or
// lies in it, where other programs leave copies that they remove again: on
// Windows, Explorer's copy of a photo opened inside a .zip folder or from a
// phone, or Qt's file dialog's copy of such an item. Never on POSIX systems,
// where people may keep work in /tmp.
bool isTemporaryFolder(const QString& folder);

// Makes a folder that holds no removable volume the current directory (the
// user's home), so that a program started in a photo's folder ("Open with",
// a double click) does not keep a memory card busy. Called once the command
// line's paths are absolute. False when no such folder could be entered.
bool leaveStartFolder();

} // namespace platform
