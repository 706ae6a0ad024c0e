/*
 * Implements the test helpers with POSIX calls. The file time and mode helpers throw when the
 * system refuses, so a test cannot go on with a wrong setup; short names and held files do nothing
 * here.
 */
#include "system.h"

#include <QRegularExpression>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

void setModified(const std::filesystem::path& file, std::time_t mtime, long nanoseconds)
{
    // Access time first, then modification time; both get the same value.
    const timespec times[2] = {{mtime, nanoseconds}, {mtime, nanoseconds}};
    if (utimensat(AT_FDCWD, file.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot set the time of " + file.string());
}

bool isReadOnly(const std::filesystem::path& file)
{
    struct stat status = {};
    if (::stat(file.c_str(), &status) != 0)
        throw std::runtime_error("cannot examine " + file.string());
    // Judged by the mode bit alone, so the answer is the same for root, who could write anyway.
    return (status.st_mode & S_IWUSR) == 0;
}

FileTime modified(const std::filesystem::path& file)
{
    struct stat st = {};
    if (::stat(file.c_str(), &st) != 0)
        throw std::runtime_error("cannot examine " + file.string());
    return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

void useTokyoTime()
{
    // POSIX counts offsets westward, so -9 means nine hours ahead of UTC.
    setenv("TZ", "JST-9", 1);
    tzset();
}

std::optional<std::filesystem::path> shortPath(const std::filesystem::path&)
{
    return std::nullopt;
}

// The thread is never started, so the default destructor has nothing to join.
HeldFile::HeldFile(const std::filesystem::path&, std::chrono::milliseconds, Sharing) {}

HeldFile::~HeldFile() = default;

bool makeNamedPipe(const std::filesystem::path& path)
{
    return mkfifo(path.c_str(), 0644) == 0;
}

// Without O_NONBLOCK the open would wait for a reader; with it, it fails at once when none is
// there.
void releaseNamedPipe(const std::filesystem::path& path)
{
    ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
}

bool dialogLists(const QString& name, const QString& pattern)
{
    return QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive).match(name).hasMatch();
}
