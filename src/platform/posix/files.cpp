#include "files.h"

#include "native.h"
#include "native_names.h"
#include "posix_files.h"
#include "unique_fd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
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

// Which of two spellings the listing of the folder `folder` holds, exactly.
struct Spellings
{
    bool first = false;
    bool second = false;
};

Spellings listedSpellings(int folder, const std::string& first, const std::string& second)
{
    Spellings listed;
    UniqueFd own(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!own.isOpen())
        return listed;
    if (DirHandle dir{fdopendir(own.get())}) {
        own.release(); // the listing closes it
        while (const dirent* entry = readdir(dir.get())) {
            listed.first = listed.first || entry->d_name == first;
            listed.second = listed.second || entry->d_name == second;
        }
    }
    return listed;
}

} // namespace

namespace posix {

void fail(const std::string& what, int error)
{
    throw FileError(what + ": " + std::strerror(error));
}

int renameWithoutReplacing(int fromDir, const char* from, int toDir, const char* to)
{
    if (renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // The flag is not supported here. The look and the rename are two steps,
    // the best such a file system allows.
    struct stat st = {};
    if (fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return renameat(fromDir, from, toDir, to) == 0 ? 0 : errno;
}

} // namespace posix

using posix::fail;

const QChar separator = QLatin1Char('/');

namespace {

// A photo's name while a new spelling of it is made on a disk that ignores
// letter case: the prefix, then the new name.
constexpr std::string_view renamingPrefix = ".miramido-rename-";

// A renaming to a new spelling that a kill or a power cut broke off between
// its two steps left the photo under its temporary name: the photo takes the
// name it was to have, where that is free, and is listed under it.
void finishRenamesCutShort(int folder, std::vector<ListedFile>& files)
{
    for (ListedFile& listed : files) {
        const std::string temporary = nameToNative(listed.name);
        if (!temporary.starts_with(renamingPrefix) || temporary.size() == renamingPrefix.size())
            continue;
        const std::string meant = temporary.substr(renamingPrefix.size());
        if (posix::renameWithoutReplacing(folder, temporary.c_str(), folder, meant.c_str()) == 0)
            listed.name = nameFromNative(meant);
    }
}

} // namespace

std::vector<ListedFile> listJpegFiles(const QString& folder)
{
    const std::string path = nameToNative(folder);
    DirHandle dir(opendir(path.c_str()));
    if (!dir)
        fail("cannot list " + path, errno);
    std::vector<ListedFile> files;
    for (;;) {
        // Only an error sets errno: the end of the listing leaves it as it was.
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0)
                fail("cannot list " + path, errno);
            break;
        }
        const std::string_view name = entry->d_name;
        if (!endsWithJpg(name))
            continue;
        // A link is looked at through to its file.
        struct stat st = {};
        if (fstatat(dirfd(dir.get()), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        files.push_back({nameFromNative(name), {oleDateFromTime(st.st_mtim.tv_sec), st.st_size}});
    }
    finishRenamesCutShort(dirfd(dir.get()), files);
    std::sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) {
        return listingOrderLess(a.name, b.name);
    });
    return files;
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

QString currentDirectory()
{
    std::error_code error;
    const auto path = std::filesystem::current_path(error);
    return error ? QString() : fromPath(path);
}

QString absoluteFolder(const QString& folder)
{
    std::error_code error;
    const auto path = std::filesystem::absolute(toPath(folder), error);
    if (error)
        return folder;
    // The current directory before "./a" leaves its step that stays where it
    // is; ".." stays, since through a link it is not the folder above, and
    // so does a last "." (a path that names a folder, not a file in it).
    std::string steps = path.native();
    for (std::size_t stay = steps.find("/./"); stay != std::string::npos;
         stay = steps.find("/./", stay))
        steps.erase(stay, 2);
    return fromPath(steps);
}

void renameNoReplace(const QString& folderName, const QString& fromName, const QString& toName)
{
    const std::string from = nameToNative(fromName);
    const std::string to = nameToNative(toName);
    if (from == to)
        return;
    // The folder, once: both names are looked up in the same one.
    const UniqueFd folder(
        ::open(nameToNative(folderName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        fail("cannot rename " + from, errno);
    const int at = folder.get();
    // Only a photo file is renamed, never what took its place since the scan.
    struct stat source = {};
    if (fstatat(at, from.c_str(), &source, 0) != 0)
        fail("cannot rename " + from, errno);
    if (!S_ISREG(source.st_mode))
        fail("not a file: " + from, EINVAL);
    const int error = posix::renameWithoutReplacing(at, from.c_str(), at, to.c_str());
    if (error == 0)
        return;
    if (error != EEXIST)
        fail("cannot rename " + from, error);

    // On a file system that ignores case the new spelling finds the old file.
    // Its listing then holds the old spelling and not the new one; file
    // numbers cannot tell (FUSE gives each spelling a number of its own).
    const Spellings listed = listedSpellings(at, from, to);
    if (!listed.first || listed.second)
        fail("cannot rename " + from, error);
    // Through a temporary name that holds the new one, so that the spelling
    // changes and a renaming broken off between the two steps is finished at
    // the next listing. Should the new name still be taken then, it is
    // another file: the old name returns.
    std::string temporary = std::string(renamingPrefix) + to;
    int away = posix::renameWithoutReplacing(at, from.c_str(), at, temporary.c_str());
    if (away == ENAMETOOLONG) {
        // No room for the new name beside the prefix: a short name of this
        // program's own, which a renaming broken off leaves as it is.
        temporary = std::string(renamingPrefix) + std::to_string(::getpid());
        away = posix::renameWithoutReplacing(at, from.c_str(), at, temporary.c_str());
    }
    if (away != 0)
        fail("cannot rename " + from, away);
    const int back = posix::renameWithoutReplacing(at, temporary.c_str(), at, to.c_str());
    if (back == 0)
        return;
    posix::renameWithoutReplacing(at, temporary.c_str(), at, from.c_str());
    fail("cannot rename " + from, back);
}

std::optional<FileStamp> openPhoto(const QString& name, QFile& file)
{
    // Opened by its bytes: a name need not be valid UTF-8 here. Not blocking,
    // so a pipe put in a photo's place cannot stall the window.
    UniqueFd fd(::open(nameToNative(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.isOpen())
        return std::nullopt;
    struct stat status = {};
    if (::fstat(fd.get(), &status) != 0)
        return std::nullopt;
    const FileStamp stamp = posix::stampOf(status);
    if (S_ISREG(status.st_mode) && status.st_size > 0 &&
        file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        fd.release(); // the file closes it from here
    return stamp;
}

std::filesystem::path programFolder()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path();
    return exe.parent_path();
}

QString dialogNamePattern(const QString& filter)
{
    QString pattern;
    for (const QChar ch : filter) {
        if (ch.isLetter())
            pattern += QStringLiteral("[%1%2]").arg(ch.toLower(), ch.toUpper());
        else
            pattern += ch;
    }
    return pattern;
}

bool isTemporaryFolder(const QString&)
{
    return false;
}

bool leaveStartFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/' && chdir(home) == 0)
        return true;
    return chdir("/") == 0;
}

} // namespace platform
