#pragma once

#include "ansi_text.h"

#include <QString>
#include <memory>

namespace platform {

// The end of the temporary name under which a copy is written: the photo's
// name followed by it ("big1.jpg.miramido-partial"), cut to the file
// system's limit on name lengths. Only a complete copy gets the photo's name.
inline const QString partialCopySuffix = QStringLiteral(".miramido-partial");

// A folder that the export makes and fills. It is held open from its making
// on, and everything is created inside that very folder, never in whatever
// may take its name meanwhile; nothing that exists is ever replaced.
class ExportFolder
{
public:
    // Makes the folder `path` and opens it. Throws FileError when anything
    // of that name exists.
    explicit ExportFolder(const QString& path);
    ~ExportFolder();
    ExportFolder(ExportFolder&&) noexcept;
    ExportFolder& operator=(ExportFolder&&) noexcept;

    // Copies the file `source` (a path) into the folder as `name`, with the
    // source's last-modified time, under a temporary name. A photo that
    // tells where it was taken is copied without that (see
    // photo_location.h); any other file byte for byte. The copy is an
    // ordinary file that its user may change and delete, also when the
    // source is read-only (a photo from a CD or a locked card). A copy that
    // fails removes its temporary. Throws FileError.
    void copyIn(const QString& source, const QString& name);

    // Gives the copies made so far their photos' names, once they are on the
    // disk: a copy that stops half way, even by a power cut, never carries a
    // photo's name. Copies that cannot be named are removed. Called when
    // the folder is let go, too. Throws FileError.
    void nameCopies();

    // Creates the text file `name` in the folder. Throws FileError when
    // anything of that name is there.
    AnsiTextWriter createTextFile(const QString& name);

    // Throws FileError unless the folder's path still leads to this folder (it may have been moved
    // away or replaced, e.g. by a link to another folder).
    void checkInPlace() const;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

} // namespace platform
