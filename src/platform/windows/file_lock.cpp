#include "file_lock.h"

#include "windows_files.h"

#include <utility>
#include <windows.h>

namespace platform {

namespace {

// The byte locked lies far past the process id that the file holds: another
// program reads the id while the lock is held, and a locked range refuses
// reads. LockFileEx locks past the end of a file as well.
constexpr DWORD lockedByte = 0x7FFFFFFF;

} // namespace

FileLock::FileLock(QString path) : path_(std::move(path)) {}

FileLock::~FileLock()
{
    // The system unlocks what a handle locked when it closes.
    if (isLocked())
        CloseHandle(handle_);
}

// A lock of LockFileEx belongs to its handle: a second handle of the file is
// refused it in this program too, and the system lets it go when the holder
// ends ("LockFileEx function (fileapi.h)", Microsoft Learn).
FileLock::Outcome FileLock::tryLock()
{
    if (isLocked())
        return Outcome::Taken;
    windows::UniqueHandle file(CreateFileW(windows::systemPath(path_).c_str(),
                                           GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen())
        return Outcome::Failed;
    OVERLAPPED where{};
    where.Offset = lockedByte;
    if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &where)) {
        const DWORD error = GetLastError();
        return error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION
                   ? Outcome::HeldElsewhere
                   : Outcome::Failed;
    }
    // Only a program that finds the lock held reads the line, to let this one
    // come forward; the lock holds without it.
    const QByteArray line = holderLine();
    DWORD written = 0;
    [[maybe_unused]] const bool whole =
        WriteFile(file.get(), line.constData(), static_cast<DWORD>(line.size()), &written,
                  nullptr) &&
        SetEndOfFile(file.get());
    handle_ = file.release();
    return Outcome::Taken;
}

bool FileLock::isLocked() const
{
    return handle_ != nullptr;
}

} // namespace platform
