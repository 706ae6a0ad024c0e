#include "file_lock.h"

#include "native_names.h"
#include "unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace platform {

FileLock::FileLock(QString path) : path_(std::move(path)) {}

FileLock::~FileLock()
{
    // Closing the file lets the lock go.
    if (isLocked())
        ::close(fd_);
}

// flock, not fcntl: a lock of fcntl's belongs to the process, so a second
// lock of the file in this program would be granted, and closing any other
// descriptor of the file would drop it.
FileLock::Outcome FileLock::tryLock()
{
    if (isLocked())
        return Outcome::Taken;
    UniqueFd file(::open(nameToNative(path_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!file.isOpen())
        return Outcome::Failed;
    int locked = 0;
    do
        locked = ::flock(file.get(), LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0)
        return errno == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Failed;
    // Only a program that finds the lock held reads the line, to bring this
    // one forward; the lock holds without it.
    const QByteArray line = holderLine();
    [[maybe_unused]] const bool written =
        ::ftruncate(file.get(), 0) == 0 &&
        ::pwrite(file.get(), line.constData(), static_cast<std::size_t>(line.size()), 0) ==
            line.size();
    fd_ = file.release();
    return Outcome::Taken;
}

bool FileLock::isLocked() const
{
    return fd_ >= 0;
}

} // namespace platform
