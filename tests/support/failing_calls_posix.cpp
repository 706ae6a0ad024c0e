#include "failing_calls_state.h"

#include <cerrno>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The C library's own function of that name.
template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

FailingCall::FailingCall(SystemCall call, int passing, int failing) : call_(call)
{
    arm(call, passing, failing);
}

FailingCall::~FailingCall()
{
    disarm(call_);
}

// Defined in the test program, these take the place of the C library's for
// every caller in it.
extern "C" dirent* readdir(DIR* dir)
{
    static const auto real = next<dirent* (*)(DIR*)>("readdir");
    if (failsNow(SystemCall::NextListingEntry)) {
        errno = EIO;
        return nullptr;
    }
    return real(dir);
}

extern "C" int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    if (failsNow(SystemCall::FlushToDisk)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

// Only writes into regular files fail: the test's own output goes on.
extern "C" ssize_t write(int fd, const void* buffer, size_t count)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    struct stat st = {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && failsNow(SystemCall::WriteToFile)) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, buffer, count);
}

// Qt's save files replace the old file with rename.
extern "C" int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    if (failsNow(SystemCall::RenameOver)) {
        errno = EBUSY;
        return -1;
    }
    return real(from, to);
}
