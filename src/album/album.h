#pragma once

#include "photo.h"
#include "work_folder.h"

#include <QString>
#include <array>
#include <optional>
#include <span>

namespace album {

// The photos of the work folder, oldest first, and the one the user is at.
//
// The album has a fixed number of places. Opening a folder refills them from
// the first; places beyond the listed photos keep whatever an earlier folder
// left there, and the current place stays 0 while the album is empty, so
// storing into an empty album writes the first place and nothing else.
class Album
{
public:
    static constexpr int capacity = 201;

    enum class OpenResult
    {
        Opened,            // every photo of the folder is listed
        CutToCapacity,     // more photos than places: the first `capacity` were taken
        NothingFound,      // the folder holds no photo; the album is empty now
        FolderUnavailable, // the folder cannot be entered; nothing has changed
    };

    // Lists the "*.jpg" files of `folder`, oldest first (photos of the same
    // second in listing order), each with an empty comment and included. The
    // first photo becomes the current one. A folder whose listing fails,
    // also part way, is unavailable: no short album passes for the whole.
    // The process's current directory stays as it is.
    OpenResult open(const WorkFolder& folder);

    const WorkFolder& folder() const { return folder_; }
    // The work folder's absolute path, taken as it was opened: the photos'
    // files are found through it, wherever the current directory goes since.
    const QString& folderPath() const { return folderPath_; }
    // The path of the file of the photo at `index`.
    QString filePath(int index) const;

    int count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    std::span<const Photo> photos() const
    {
        return {places_.data(), static_cast<std::size_t>(count_)};
    }

    int currentIndex() const { return current_; }
    const Photo& current() const { return places_[static_cast<std::size_t>(current_)]; }
    // Any place, listed or not.
    const Photo& at(int index) const { return places_.at(static_cast<std::size_t>(index)); }

    // The moves of a listed album. Previous and next refuse at either end and
    // give false; first and last always move, also onto the current photo.
    bool moveToPrevious();
    bool moveToNext();
    void moveToFirst();
    void moveToLast();

    // Keeps what the user typed and chose for the current photo.
    void storeCurrent(const QString& comment, bool included);
    // The same for any listed photo: what a journal gives back.
    void store(int index, const QString& comment, bool included);

    // Gives every listed photo file a lower-case name, in the album first,
    // then on disk. Stops at the first rename that fails and gives that
    // photo's name: the photo keeps it, so album and disk agree; the ones
    // before it keep their new names.
    std::optional<QString> lowerCaseFileNames();

private:
    std::array<Photo, capacity> places_;
    int count_ = 0;
    int current_ = 0;
    WorkFolder folder_;
    QString folderPath_;
};

} // namespace album
