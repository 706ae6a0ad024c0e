#include "export_folder.h"

#include "export_folder_handle.h"
#include "files.h"
#include "native_names.h"
#include "posix_files.h"
#include "unique_fd.h"
#include "unnamed_copies.h"

#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <span>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using posix::fail;

namespace {

void writeAll(int out, std::span<const char> bytes, const std::string& to)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(out, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write " + to, errno);
        }
        done += static_cast<std::size_t>(put);
    }
}

void writeAllAt(int out, std::span<const std::uint8_t> bytes, std::uint64_t offset,
                const std::string& to)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::pwrite(out, bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write " + to, errno);
        }
        done += static_cast<std::size_t>(put);
    }
}

// One buffer's worth of a plain read and write; 0 at the end of the source.
ssize_t copyThroughBuffer(int in, int out, std::vector<char>& buffer, const std::string& from,
                          const std::string& to)
{
    ssize_t got = 0;
    do {
        got = ::read(in, buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        fail("cannot read " + from, errno);
    writeAll(out, std::span(buffer).first(static_cast<std::size_t>(got)), to);
    return got;
}

// Fills `buffer` from `offset` on; fewer bytes only at the end of the file.
std::size_t readAt(int in, std::uint64_t offset, std::span<std::uint8_t> buffer,
                   const std::string& from)
{
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = ::pread(in, buffer.data() + done, buffer.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail("cannot read " + from, errno);
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// Copies all of `in` to `out`. In the kernel first, as cp does: one copy of
// the bytes instead of two through a buffer of ours. Where the file systems
// refuse, or a file that claims no size gives nothing at once, reading and
// writing goes on from wherever the kernel stopped.
void copyBytes(int in, int out, const std::string& from, const std::string& to)
{
    bool inKernel = true;
    bool copiedAny = false;
    std::vector<char> buffer; // for reading and writing, where the kernel cannot copy
    for (;;) {
        ssize_t got = 0;
        if (inKernel) {
            got = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if ((got < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                             errno == EOPNOTSUPP || errno == EPERM)) ||
                (got == 0 && !copiedAny)) {
                inKernel = false;
                continue;
            }
            if (got < 0)
                fail("cannot copy " + from + " to " + to, errno);
        } else {
            buffer.resize(std::size_t{1} << 17);
            got = copyThroughBuffer(in, out, buffer, from, to);
        }
        if (got == 0)
            return;
        copiedAny = true;
    }
}

// The temporary name of the copy of `name` with the ending of `clash`,
// within the longest name a folder takes, cut where a character begins.
std::string partialName(const std::string& name, int clash)
{
    const std::string suffix = nameToNative(partialCopyEnding(clash));
    std::size_t keep = std::min(name.size(), std::size_t{NAME_MAX} - suffix.size());
    while (keep > 0 && keep < name.size() &&
           (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return name.substr(0, keep) + suffix;
}

} // namespace

ExportFolder::ExportFolder(const QString& path) : handle_(std::make_unique<Handle>())
{
    handle_->name = nameToNative(path);
    if (::mkdir(handle_->name.c_str(), 0777) != 0)
        fail("cannot make folder " + handle_->name, errno);
    handle_->fd.reset(
        ::open(handle_->name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!handle_->fd.isOpen())
        fail("cannot open folder " + handle_->name, errno);
    struct stat st = {};
    if (fstat(handle_->fd.get(), &st) != 0)
        fail("cannot examine folder " + handle_->name, errno);
    handle_->device = st.st_dev;
    handle_->inode = st.st_ino;
}

void ExportFolder::checkInPlace() const
{
    struct stat st = {};
    if (fstatat(AT_FDCWD, handle_->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        fail("folder gone: " + handle_->name, errno);
    if (st.st_dev != handle_->device || st.st_ino != handle_->inode)
        throw FileError("folder replaced: " + handle_->name);
}

// No program holds a file on these systems: nothing to wait for.
void ExportFolder::copyIn(const QString& source, const QString& name, const HeadEdit& editHead,
                          const HeldFilePause&)
{
    checkInPlace();
    const std::string from = nameToNative(source);
    const std::string copyName = nameToNative(name);
    const std::string partial = freePartialName(
        handle_->unnamed, [&copyName](int clash) { return partialName(copyName, clash); });
    const int folder = handle_->fd.get();
    // Non-blocking: a named pipe in a photo's place must not hang the export.
    const UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in.isOpen())
        fail("cannot open " + from, errno);
    struct stat st = {};
    if (fstat(in.get(), &st) != 0)
        fail("cannot examine " + from, errno);
    if (!S_ISREG(st.st_mode))
        fail("not a file: " + from, EINVAL);
    // Read before the temporary exists: a photo that cannot be read leaves nothing.
    const std::optional<ReplacedHead> head =
        editHead ? editHead(
                       [&](std::uint64_t offset, std::span<std::uint8_t> buffer) {
                           return readAt(in.get(), offset, buffer, from);
                       },
                       static_cast<std::uint64_t>(st.st_size))
                 : std::nullopt;

    // A new file of the user's, whatever the photo's own mode: a read-only
    // photo gives a copy that can be changed and deleted.
    UniqueFd out(::openat(folder, partial.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out.isOpen())
        fail("cannot create " + partial, errno);
    // O_EXCL made the temporary ours.
    PartialCopy copy([folder, &partial] { ::unlinkat(folder, partial.c_str(), 0); });

    if (head) {
        // The metadata without the position, then the rest as it is.
        writeAll(out.get(), {reinterpret_cast<const char*>(head->bytes.data()), head->bytes.size()},
                 partial);
        if (::lseek(in.get(), static_cast<off_t>(head->replaced), SEEK_SET) < 0)
            fail("cannot read " + from, errno);
    }
    copyBytes(in.get(), out.get(), from, partial);
    if (head) {
        // Written over the kernel's copy: the rest still moves in one piece.
        for (const Patch& patch : head->patches)
            writeAllAt(out.get(), patch.bytes, patch.offset - head->replaced + head->bytes.size(),
                       partial);
    }
    const std::array<timespec, 2> times{st.st_atim, st.st_mtim};
    if (futimens(out.get(), times.data()) != 0)
        fail("cannot set the time of " + partial, errno);
    if (::close(out.release()) != 0)
        fail("cannot write " + partial, errno);
    handle_->unnamed.push_back({partial, copyName});
    copy.keep();
}

void ExportFolder::nameCopies(const HeldFilePause&)
{
    const int folder = handle_->fd.get();
    const std::vector<UnnamedCopy<std::string>> copies = std::exchange(handle_->unnamed, {});
    Temporaries temporaries(
        copies, [folder](const std::string& partial) { ::unlinkat(folder, partial.c_str(), 0); });
    if (copies.empty())
        return;
    // On the disk before they are named: after a power cut, too, a photo's
    // name never stands for a copy that the cache held only in part. One
    // flush for all the copies costs what one sync after cp costs.
    if (::syncfs(folder) != 0)
        fail("cannot write the copies", errno);
    for (const UnnamedCopy<std::string>& copy : copies) {
        if (const int error = posix::renameWithoutReplacing(folder, copy.partial.c_str(), folder,
                                                            copy.name.c_str());
            error != 0)
            fail("cannot name the copy " + copy.name, error);
        temporaries.named();
    }
}

AnsiTextWriter ExportFolder::createTextFile(const QString& name)
{
    checkInPlace();
    const std::string file = nameToNative(name);
    UniqueFd fd(::openat(handle_->fd.get(), file.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.isOpen())
        fail("cannot create " + file, errno);
    std::FILE* stream = ::fdopen(fd.get(), "wb");
    if (stream == nullptr)
        fail("cannot write " + file, errno);
    fd.release(); // the stream closes it now
    return AnsiTextWriter(stream);
}

} // namespace platform
