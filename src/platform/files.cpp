#include "files.h"

#include "native_names.h"
#include "unique_fd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct DirCloser
{
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool endsWithJpg(std::string_view name)
{
    if (name.size() < 4)
        return false;
    const std::string_view tail = name.substr(name.size() - 4);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return tail[0] == '.' && lower(tail[1]) == 'j' && lower(tail[2]) == 'p' &&
           lower(tail[3]) == 'g';
}

[[noreturn]] void fail(const std::string& what, int error)
{
    throw FileError(what + ": " + std::strerror(error));
}

// One buffer's worth of a plain read and write; 0 at the end of the source.
ssize_t copyThroughBuffer(int in, int out, const std::string& from, const std::string& to)
{
    static thread_local std::array<char, 1 << 17> buffer{};
    ssize_t got = 0;
    do {
        got = ::read(in, buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        fail("cannot read " + from, errno);
    for (ssize_t done = 0; done < got;) {
        const ssize_t put =
            ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write " + to, errno);
        }
        done += put;
    }
    return got;
}

} // namespace

bool listingOrderLess(const QString& a, const QString& b)
{
    // The Windows file system compares upper-cased UTF-16 units, so "_" comes
    // after the letters, not before them as with lower-cased text.
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].toUpper().unicode();
        const char16_t y = b[i].toUpper().unicode();
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

QStringList listJpegFiles()
{
    QStringList names;
    DirHandle dir(opendir("."));
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (!endsWithJpg(name))
            continue;
        struct stat st = {};
        if (stat(entry->d_name, &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        names.append(nameFromNative(name));
    }
    std::sort(names.begin(), names.end(), listingOrderLess);
    return names;
}

std::optional<OleDate> lastModified(const QString& name)
{
    struct stat st = {};
    if (stat(nameToNative(name).c_str(), &st) != 0)
        return std::nullopt;
    return oleDateFromTime(st.st_mtim.tv_sec);
}

std::optional<QString> storedFolderName(const QString& folderPath)
{
    const std::string path = nameToNative(folderPath);
    struct stat target = {};
    if (stat(path.c_str(), &target) != 0 || !S_ISDIR(target.st_mode))
        return std::nullopt;

    std::string parent = ".";
    std::string last = path;
    if (const auto slash = path.find_last_of('/'); slash != std::string::npos) {
        parent = slash == 0 ? "/" : path.substr(0, slash);
        last = path.substr(slash + 1);
    }
    // Prefer the entry spelled as given; on a case-insensitive mount look for
    // the entry that is the same folder under its stored spelling.
    if (DirHandle dir{opendir(parent.c_str())}) {
        std::optional<QString> sameFolder;
        while (const dirent* entry = readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (name == last)
                return nameFromNative(name);
            if (sameFolder || name == "." || name == "..")
                continue;
            struct stat st = {};
            const std::string candidate = (parent == "/" ? "" : parent) + "/" + std::string(name);
            if (strcasecmp(name.data(), last.c_str()) == 0 && stat(candidate.c_str(), &st) == 0 &&
                st.st_dev == target.st_dev && st.st_ino == target.st_ino)
                sameFolder = nameFromNative(name);
        }
        if (sameFolder)
            return sameFolder;
    }
    return nameFromNative(last);
}

bool changeDirectory(const QString& folder)
{
    return ::chdir(nameToNative(folder).c_str()) == 0;
}

QString currentDirectory()
{
    std::error_code error;
    const auto path = std::filesystem::current_path(error);
    return error ? QString() : fromPath(path);
}

void makeDirectory(const QString& name)
{
    if (::mkdir(nameToNative(name).c_str(), 0777) != 0)
        fail("cannot make folder " + nameToNative(name), errno);
}

void copyFileNoReplace(const QString& source, const QString& target)
{
    const std::string from = nameToNative(source);
    const std::string to = nameToNative(target);
    // Non-blocking: a named pipe in a photo's place must not hang the export.
    UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.get() < 0)
        fail("cannot open " + from, errno);
    struct stat st = {};
    if (fstat(in.get(), &st) != 0)
        fail("cannot examine " + from, errno);
    if (!S_ISREG(st.st_mode))
        fail("not a file: " + from, EINVAL);

    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (out.get() < 0)
        fail("cannot create " + to, errno);
    // A copy that stops half way (disk full) leaves no truncated photo behind.
    // O_EXCL made the target ours, so removing it touches nothing else.
    struct PartialTarget
    {
        const std::string& path;
        bool complete = false;
        ~PartialTarget()
        {
            if (!complete)
                ::unlink(path.c_str());
        }
    } partial{to};

    // In the kernel first, as cp does: one copy of the bytes instead of two
    // through a buffer of ours. Where the file systems refuse, or a file that
    // claims no size gives nothing at once, reading and writing goes on from
    // wherever the kernel stopped.
    bool inKernel = true;
    bool copiedAny = false;
    for (;;) {
        ssize_t got = 0;
        if (inKernel) {
            got = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, std::size_t{1} << 30, 0);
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
            got = copyThroughBuffer(in.get(), out.get(), from, to);
        }
        if (got == 0)
            break;
        copiedAny = true;
    }
    const std::array<timespec, 2> times{st.st_atim, st.st_mtim};
    if (futimens(out.get(), times.data()) != 0)
        fail("cannot set the time of " + to, errno);
    if (::close(out.release()) != 0)
        fail("cannot write " + to, errno);
    partial.complete = true;
}

void renameNoReplace(const QString& fromName, const QString& toName)
{
    const std::string from = nameToNative(fromName);
    const std::string to = nameToNative(toName);
    if (from == to)
        return;
    // Only a photo file is renamed, never what took its place since the scan.
    struct stat source = {};
    if (stat(from.c_str(), &source) != 0)
        fail("cannot rename " + from, errno);
    if (!S_ISREG(source.st_mode))
        fail("not a file: " + from, EINVAL);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    const int error = errno;
    if (error != EEXIST)
        fail("cannot rename " + from, error);

    // On a file system that ignores case the new spelling names the same
    // file. Go through a free temporary name so the spelling changes.
    struct stat a = {};
    struct stat b = {};
    if (lstat(from.c_str(), &a) != 0 || lstat(to.c_str(), &b) != 0 || a.st_dev != b.st_dev ||
        a.st_ino != b.st_ino)
        fail("cannot rename " + from, error);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary =
            ".miramido-rename-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, temporary.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST)
                continue;
            fail("cannot rename " + from, errno);
        }
        if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return;
        const int second = errno;
        renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, from.c_str(), RENAME_NOREPLACE);
        fail("cannot rename " + from, second);
    }
    fail("cannot rename " + from, EEXIST);
}

std::filesystem::path programFolder()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path();
    return exe.parent_path();
}

} // namespace platform
