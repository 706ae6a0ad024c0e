#include "export_folder.h"

#include "export_folder_handle.h"
#include "files.h"
#include "unnamed_copies.h"
#include "windows_files.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <optional>
#include <span>
#include <vector>

namespace platform {

using windows::fail;
using windows::systemPath;

namespace {

constexpr DWORD everyoneMayShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The longest name a folder takes, in UTF-16 units.
constexpr qsizetype longestName = 255;

// The temporary name of the copy of `name` with the ending of `clash`,
// within the longest name a folder takes, cut where a character begins.
QString partialName(const QString& name, int clash)
{
    const QString ending = partialCopyEnding(clash);
    qsizetype keep = std::min(name.size(), longestName - ending.size());
    if (keep > 0 && keep < name.size() && name[keep].isLowSurrogate())
        --keep;
    return name.left(keep) + ending;
}

// A sync client (OneDrive in the Pictures folder) or a virus scanner may
// hold a file it has just seen written for several seconds: waited for that
// long where the caller's thread goes on meanwhile, about a second where it
// would be blocked.
windows::HeldWait heldWait(const HeldFilePause& pause)
{
    using namespace std::chrono_literals;
    return {pause, pause ? 10s : 1s};
}

// Removes a copy of ours, a read-only one too.
void removeCopy(const QString& path, const windows::HeldWait& wait)
{
    const std::wstring name = systemPath(path);
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    windows::retryWhileHeld([&] { return DeleteFileW(name.c_str()) != 0; },
                            windows::AccessDenied::Fails, wait);
}

// Opens what stands under `path` itself, a link not followed.
windows::UniqueHandle openEntry(const QString& path)
{
    return windows::UniqueHandle(CreateFileW(
        systemPath(path).c_str(), FILE_READ_ATTRIBUTES, everyoneMayShare, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Opens the photo, which must be a file on a disk: not a folder, not a device.
windows::UniqueHandle openCopySource(const QString& source, const windows::HeldWait& wait)
{
    windows::UniqueHandle file = windows::openRetrying(source, GENERIC_READ, everyoneMayShare,
                                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, wait);
    if (!file.isOpen())
        fail("cannot open " + source.toStdString(), GetLastError());
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        fail("not a file: " + source.toStdString(), ERROR_INVALID_PARAMETER);
    return file;
}

// Fills `buffer` from `offset` on; fewer bytes only at the end of the file.
std::size_t readAt(HANDLE file, std::uint64_t offset, std::span<std::uint8_t> buffer,
                   const QString& source)
{
    constexpr std::size_t mostAtOnce = std::size_t{1} << 30;
    std::size_t done = 0;
    while (done < buffer.size()) {
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        DWORD got = 0;
        if (!ReadFile(file, buffer.data() + done,
                      static_cast<DWORD>(std::min(buffer.size() - done, mostAtOnce)), &got, &at)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF)
                break;
            fail("cannot read " + source.toStdString(), error);
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// Whether the copy under `partial` has a head that `editHead` would change.
bool copyNeedsEdit(const QString& partial, const HeadEdit& editHead, const windows::HeldWait& wait)
{
    const windows::UniqueHandle copy = openCopySource(partial, wait);
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(copy.get(), &size))
        fail("cannot examine " + partial.toStdString(), GetLastError());
    return editHead(
               [&](std::uint64_t offset, std::span<std::uint8_t> buffer) {
                   return readAt(copy.get(), offset, buffer, partial);
               },
               static_cast<std::uint64_t>(size.QuadPart))
        .has_value();
}

void writeAll(HANDLE file, std::span<const std::uint8_t> bytes, const QString& target)
{
    while (!bytes.empty()) {
        DWORD put = 0;
        if (!WriteFile(file, bytes.data(),
                       static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30)), &put,
                       nullptr))
            fail("cannot write " + target.toStdString(), GetLastError());
        bytes = bytes.subspan(put);
    }
}

// Writes a copy whose head is replaced: `head`, then the
// photo's bytes after those it stands for, patched, then the photo's last-modified
// time, as CopyFileExW gives it. Never replaces anything.
void copyWithHead(HANDLE in, const ReplacedHead& head, const QString& source,
                  const QString& partial, const windows::HeldWait& wait)
{
    windows::UniqueHandle out(CreateFileW(systemPath(partial).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.isOpen())
        fail("cannot create " + partial.toStdString(), GetLastError());
    // CREATE_NEW made the temporary ours.
    PartialCopy copy([&out, &partial, &wait] {
        out.reset();
        removeCopy(partial, wait);
    });

    writeAll(out.get(), head.bytes, partial);
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    for (std::uint64_t offset = head.replaced;;) {
        const std::size_t got = readAt(in, offset, buffer, source);
        applyPatches(head.patches, offset, std::span(buffer).first(got));
        writeAll(out.get(), std::span(buffer).first(got), partial);
        if (got < buffer.size())
            break;
        offset += got;
    }
    FILETIME written = {};
    if (!GetFileTime(in, nullptr, nullptr, &written) ||
        !SetFileTime(out.get(), nullptr, nullptr, &written))
        fail("cannot set the time of " + partial.toStdString(), GetLastError());
    if (!CloseHandle(out.release()))
        fail("cannot write " + partial.toStdString(), GetLastError());
    copy.keep();
}

} // namespace

ExportFolder::ExportFolder(const QString& path) : handle_(std::make_unique<Handle>())
{
    handle_->name = path;
    if (!CreateDirectoryW(systemPath(path).c_str(), nullptr))
        fail("cannot make folder " + path.toStdString(), GetLastError());
    handle_->folder.reset(
        CreateFileW(systemPath(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle_->folder.isOpen())
        fail("cannot open folder " + path.toStdString(), GetLastError());
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(handle_->folder.get(), &information))
        fail("cannot examine folder " + path.toStdString(), GetLastError());
    // What was put in its place between the making and the opening is refused.
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        throw FileError("folder replaced: " + path.toStdString());
    handle_->volume = information.dwVolumeSerialNumber;
    handle_->indexHigh = information.nFileIndexHigh;
    handle_->indexLow = information.nFileIndexLow;
}

void ExportFolder::checkInPlace() const
{
    const std::string shown = handle_->name.toStdString();
    const windows::UniqueHandle entry = openEntry(handle_->name);
    if (!entry.isOpen())
        fail("folder gone: " + shown, GetLastError());
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(entry.get(), &information))
        fail("cannot examine folder " + shown, GetLastError());
    if (information.dwVolumeSerialNumber != handle_->volume ||
        information.nFileIndexHigh != handle_->indexHigh ||
        information.nFileIndexLow != handle_->indexLow)
        throw FileError("folder replaced: " + shown);
}

void ExportFolder::copyIn(const QString& source, const QString& name, const HeadEdit& editHead,
                          const HeldFilePause& pause)
{
    const windows::HeldWait wait = heldWait(pause);
    checkInPlace();
    windows::UniqueHandle in = openCopySource(source, wait);
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(in.get(), &size))
        fail("cannot examine " + source.toStdString(), GetLastError());
    // Read before the temporary exists: a photo that cannot be read leaves nothing.
    const std::optional<ReplacedHead> head =
        editHead ? editHead(
                       [&](std::uint64_t offset, std::span<std::uint8_t> buffer) {
                           return readAt(in.get(), offset, buffer, source);
                       },
                       static_cast<std::uint64_t>(size.QuadPart))
                 : std::nullopt;
    const QString partial = freePartialName(
        handle_->unnamed, [&](int clash) { return handle_->inside(partialName(name, clash)); });
    if (head) {
        copyWithHead(in.get(), *head, source, partial, wait);
    } else {
        in.reset();
        // The system copies the bytes and the last-modified time. It never
        // replaces anything, a link put under the temporary name included.
        const std::wstring from = systemPath(source);
        const std::wstring to = systemPath(partial);
        if (!windows::retryWhileHeld(
                [&] {
                    return CopyFileExW(from.c_str(), to.c_str(), nullptr, nullptr, nullptr,
                                       COPY_FILE_FAIL_IF_EXISTS) != 0;
                },
                windows::AccessDenied::Fails, wait)) {
            const DWORD error = GetLastError();
            // A copy that stops half way (disk full) leaves nothing behind. What
            // stood there already is not the copy's and stays.
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                removeCopy(partial, wait);
            fail("cannot copy " + source.toStdString(), error);
        }
        // The system gives the copy the photo's attributes, read-only among
        // them (a photo from a CD or a locked card): the copy could then be
        // neither flushed here nor changed or deleted by its user later.
        // Hidden and system ones would hide it in Explorer: it is an
        // ordinary file, as a copy with its head edited is.
        const DWORD attributes = GetFileAttributesW(to.c_str());
        const DWORD writable = attributes & ~DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                   FILE_ATTRIBUTE_SYSTEM};
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            (writable != attributes &&
             !SetFileAttributesW(to.c_str(), writable == 0 ? FILE_ATTRIBUTE_NORMAL : writable))) {
            const DWORD error = GetLastError();
            removeCopy(partial, wait);
            fail("cannot make the copy of " + source.toStdString() + " writable", error);
        }
        // The system copied the file by its name, not from the handle read
        // above: another file may have taken the name in between (a sync
        // client's). The copy is looked into as the photo was.
        bool changed = false;
        try {
            changed = editHead && copyNeedsEdit(partial, editHead, wait);
        } catch (...) {
            removeCopy(partial, wait);
            throw;
        }
        if (changed) {
            removeCopy(partial, wait);
            throw FileError("the photo changed while it was copied: " + source.toStdString());
        }
    }
    handle_->unnamed.push_back({partial, handle_->inside(name)});
}

void ExportFolder::nameCopies(const HeldFilePause& pause)
{
    const windows::HeldWait wait = heldWait(pause);
    const std::vector<UnnamedCopy<QString>> copies = std::exchange(handle_->unnamed, {});
    Temporaries temporaries(copies, [&wait](const QString& partial) { removeCopy(partial, wait); });
    // On the disk before they are named: after a power cut, too, a photo's
    // name never stands for a copy that the cache held only in part.
    for (const UnnamedCopy<QString>& copy : copies) {
        const windows::UniqueHandle file =
            windows::openRetrying(copy.partial, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, wait);
        if (!file.isOpen() || !FlushFileBuffers(file.get()))
            fail("cannot write the copy " + copy.name.toStdString(), GetLastError());
    }
    // Without MOVEFILE_REPLACE_EXISTING nothing is replaced. A copy that
    // another program reads for a moment (a thumbnail, a virus scan) is
    // waited for.
    for (const UnnamedCopy<QString>& copy : copies) {
        const std::wstring from = systemPath(copy.partial);
        const std::wstring to = systemPath(copy.name);
        if (!windows::retryWhileHeld([&] { return MoveFileExW(from.c_str(), to.c_str(), 0) != 0; },
                                     windows::AccessDenied::MeansHeld, wait))
            fail("cannot name the copy " + copy.name.toStdString(), GetLastError());
        temporaries.named();
    }
}

AnsiTextWriter ExportFolder::createTextFile(const QString& name)
{
    checkInPlace();
    const QString path = handle_->inside(name);
    windows::UniqueHandle file(CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen())
        fail("cannot create " + path.toStdString(), GetLastError());
    const int descriptor =
        _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_WRONLY | _O_BINARY);
    if (descriptor < 0)
        throw FileError("cannot write " + path.toStdString());
    file.release(); // the descriptor closes it now
    std::FILE* stream = _fdopen(descriptor, "wb");
    if (stream == nullptr) {
        _close(descriptor);
        throw FileError("cannot write " + path.toStdString());
    }
    return AnsiTextWriter(stream);
}

} // namespace platform
