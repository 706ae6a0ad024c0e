#pragma once

// What the POSIX implementations of the file services share. Not part of the
// platform's interface: only its .cpp files include this.

#include "file_stamp.h"

#include <string>

struct stat;

namespace platform::posix {

// Throws FileError with `what` and the system's text for `error`.
[[noreturn]] void fail(const std::string& what, int error);

// Renames `from` in the folder `fromDir` to `to` in `toDir` (descriptors, or
// AT_FDCWD) without replacing anything: 0, or the error number (EEXIST when
// `to` is taken). Where the file system cannot refuse to replace (FUSE file
// systems of the older kind, NFS), a plain rename follows a look that finds
// `to` free.
int renameWithoutReplacing(int fromDir, const char* from, int toDir, const char* to);

// The stamp of the file that `status` describes.
FileStamp stampOf(const struct stat& status);

} // namespace platform::posix
