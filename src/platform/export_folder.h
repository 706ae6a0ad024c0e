#pragma once

#include "ansi_text.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// The end of the temporary name under which a copy is written: the photo's
// name followed by it ("big1.jpg.miramido-partial"), cut to the file
// system's limit on name lengths. Only a complete copy gets the photo's name.
inline const QString partialCopySuffix = QStringLiteral(".miramido-partial");

// The end of the temporary name of the `clash`th copy whose photo's name,
// cut to the limit, is the same as an earlier one's: "~2.miramido-partial"
// for the second, the suffix alone for the first.
inline QString partialCopyEnding(int clash)
{
    return clash <= 1 ? partialCopySuffix : QStringLiteral("~%1").arg(clash) + partialCopySuffix;
}

// Bytes of the same length that a copy writes over its source's at `offset`.
struct Patch
{
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> bytes;
};

// What a copy writes in place of its source's first `replaced` bytes; the
// rest of the source follows as it is, but for `patches`: past `replaced`,
// in order, none overlapping another.
struct ReplacedHead
{
    std::vector<std::uint8_t> bytes;
    std::size_t replaced = 0;
    std::vector<Patch> patches;
};

// Writes the parts of `patches` that fall in `chunk`, the source's bytes
// from `offset` on, over them.
inline void applyPatches(const std::vector<Patch>& patches, std::uint64_t offset,
                         std::span<std::uint8_t> chunk)
{
    const std::uint64_t end = offset + chunk.size();
    for (const Patch& patch : patches) {
        const std::uint64_t from = std::max(patch.offset, offset);
        const std::uint64_t to = std::min(patch.offset + patch.bytes.size(), end);
        if (from >= to)
            continue;
        std::copy_n(patch.bytes.begin() + static_cast<std::ptrdiff_t>(from - patch.offset),
                    static_cast<std::size_t>(to - from),
                    chunk.begin() + static_cast<std::ptrdiff_t>(from - offset));
    }
}

// Reads a source's bytes at an offset into a buffer: the bytes read, fewer
// only at the end of the file. Throws FileError.
using ReadAt = std::function<std::size_t(std::uint64_t offset, std::span<std::uint8_t> buffer)>;

// Reads as much of a source of `size` bytes as it needs and gives the head
// its copy gets instead, or nothing for a copy byte for byte.
using HeadEdit =
    std::function<std::optional<ReplacedHead>(const ReadAt& readAt, std::uint64_t size)>;

// Lets the time between two tries at a file that another program holds pass
// (a sync client or a virus scanner, on Windows, for some seconds after the
// file was written) without holding up the caller's thread: the window goes
// on meanwhile. False gives up at once: the user cancelled.
using HeldFilePause = std::function<bool(std::chrono::milliseconds time)>;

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
    // source's last-modified time, under a temporary name: with the head
    // that `editHead` gives, where it gives one, else byte for byte. The
    // source is read before the temporary exists. The copy is an ordinary
    // file that its user may change and delete, also when the source is
    // read-only (a photo from a CD or a locked card). A copy that fails
    // removes its temporary. Throws FileError.
    //
    // A file that another program holds is tried again: through `pause`
    // for about ten seconds, else blocking this thread for about one. The
    // same for nameCopies.
    void copyIn(const QString& source, const QString& name, const HeadEdit& editHead = {},
                const HeldFilePause& pause = {});

    // Gives the copies made so far their photos' names, once they are on the
    // disk: a copy that stops half way, even by a power cut, never carries a
    // photo's name. Copies that cannot be named are removed. Called when
    // the folder is let go, too. Throws FileError.
    void nameCopies(const HeldFilePause& pause = {});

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
