/*
 * Looks a file up by name and turns the status the system gives into a stamp, a step usable on any
 * status already at hand.
 */
#include "file_stamp.h"
#include "native_names.h"
#include "posix_files.h"

#include <sys/stat.h>

namespace platform {

namespace posix {

FileStamp stampOf(const struct stat& status)
{
    const auto nanoseconds = [](const timespec& time) {
        return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
    };
    return {status.st_dev, status.st_ino, status.st_size, nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim)};
}

} // namespace posix

std::optional<FileStamp> fileStamp(const QString& name)
{
    struct stat status = {};
    // Unlike lstat, stat follows links; a dangling link or a denied folder fails here just as a
    // missing file does.
    if (::stat(nameToNative(name).c_str(), &status) != 0)
        return std::nullopt;
    return posix::stampOf(status);
}

} // namespace platform
