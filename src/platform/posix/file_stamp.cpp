/*
 * Turns stat results into stamps of identity, size and times; fileStamp follows a symbolic link to
 * its target and gives nothing when the lookup fails.
 */
#include "file_stamp.h"

#include "native_names.h"
#include "posix_files.h"

#include <sys/stat.h>

namespace platform {

namespace posix {

FileStamp stampOf(const struct stat& status)
{
    // Setting a file's modification time back still moves its change time.
    return {.device = status.st_dev,
            .file = status.st_ino,
            .size = status.st_size,
            .modifiedSeconds = status.st_mtim.tv_sec,
            .modifiedNanoseconds = status.st_mtim.tv_nsec,
            .changedSeconds = status.st_ctim.tv_sec,
            .changedNanoseconds = status.st_ctim.tv_nsec};
}

} // namespace posix

std::optional<FileStamp> fileStamp(const QString& name)
{
    struct stat status = {};
    if (::stat(nameToNative(name).c_str(), &status) != 0)
        return std::nullopt;
    return posix::stampOf(status);
}

} // namespace platform
