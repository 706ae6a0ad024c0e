/*
 * Fills a fixed array of places from a folder's JPEG listing, sorts the filled part by
 * modification time and moves an index through it. open() has to succeed first, since paths and
 * renames are built on the folderPath_ it sets. Comments and choices change in memory only, while
 * lowerCaseFileNames() also renames on disk.
 */
#include "album.h"

#include "platform/files.h"
#include "platform/native_names.h"

#include <QtDebug>
#include <algorithm>

namespace album {

Album::OpenResult Album::open(const WorkFolder& folder)
{
    // A relative folder is taken from the current directory now, once.
    const QString path = platform::absoluteFolder(folder.path);
    std::vector<platform::ListedFile> files;
    try {
        files = platform::listJpegFiles(path);
    } catch (const platform::FileError& error) {
        qWarning("%s", error.what());
        return OpenResult::FolderUnavailable;
    }
    // Members change only after the listing has succeeded, so a failed open leaves the earlier
    // album whole.
    folder_ = folder;
    folderPath_ = path;
    count_ = 0;
    current_ = 0;

    OpenResult result = OpenResult::Opened;
    for (const platform::ListedFile& listed : files) {
        // Tested before storing: exactly 201 files still give Opened, a 202nd gives CutToCapacity.
        // The cut follows listing order, before the sort, so the files left out need not be the
        // newest.
        if (count_ == capacity) {
            result = OpenResult::CutToCapacity;
            break;
        }
        places_[static_cast<std::size_t>(count_++)] =
            Photo{listed.name, listed.file.modified, QString(), true, listed.file.size};
    }
    if (count_ == 0)
        return OpenResult::NothingFound;

    // Stable: photos of the same second keep the listing's order, which is
    // the same from run to run.
    std::stable_sort(places_.begin(), places_.begin() + count_,
                     [](const Photo& a, const Photo& b) { return a.modified < b.modified; });
    return result;
}

QString Album::filePath(int index) const
{
    return platform::pathInFolder(folderPath_, at(index).fileName);
}

bool Album::moveToPrevious()
{
    if (current_ <= 0)
        return false;
    --current_;
    return true;
}

bool Album::moveToNext()
{
    // In an empty album this is 0 >= -1, so the move is refused.
    if (current_ >= count_ - 1)
        return false;
    ++current_;
    return true;
}

void Album::moveToFirst()
{
    current_ = 0;
}

void Album::moveToLast()
{
    // Without the max, an empty album would get index -1, which current() would use unchecked.
    current_ = std::max(count_ - 1, 0);
}

void Album::storeCurrent(const QString& comment, bool included)
{
    store(current_, comment, included);
}

void Album::store(int index, const QString& comment, bool included)
{
    Photo& photo = places_.at(static_cast<std::size_t>(index));
    photo.comment = comment;
    photo.included = included;
}

std::optional<QString> Album::lowerCaseFileNames()
{
    for (int index = 0; index < count_; ++index) {
        QString& name = places_[static_cast<std::size_t>(index)].fileName;
        const QString oldName = name;
        name = platform::lowerCaseName(name);
        if (name == oldName)
            continue;
        try {
            platform::renameNoReplace(folderPath_, oldName, name);
        } catch (const platform::FileError& error) {
            qWarning("%s", error.what());
            // name refers into places_, so this restores the album's own entry.
            name = oldName;
            return oldName;
        }
    }
    return std::nullopt;
}

} // namespace album
