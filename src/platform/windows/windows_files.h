#pragma once

// What the Windows implementations of the platform layer share. Not part of
// the platform's interface: only its .cpp files, and the Windows tests of
// what no interface shows, include this.

#include "platform/date_text.h"
#include "platform/export_folder.h"
#include "platform/file_stamp.h"

#include <QString>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

namespace platform::windows {

// A handle that is closed when its owner goes, on every path out. `Close`
// is the function that gives it back: CloseHandle for a file, FindClose for
// a listing.
template <typename Close> class OwnedHandle
{
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) noexcept : handle_(handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.release()) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    ~OwnedHandle() { reset(); }

    HANDLE get() const noexcept { return handle_; }
    bool isOpen() const noexcept { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

    // Hands the handle over to a new owner, which must close it.
    HANDLE release() noexcept { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

    void reset(HANDLE handle = INVALID_HANDLE_VALUE) noexcept
    {
        if (isOpen())
            Close{}(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

struct CloseFile
{
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
struct CloseListing
{
    void operator()(HANDLE handle) const noexcept { FindClose(handle); }
};
using UniqueHandle = OwnedHandle<CloseFile>;
using ListingHandle = OwnedHandle<CloseListing>;

// A name as the system's wide functions take it; valid while `text` lives.
inline const wchar_t* wide(const QString& text)
{
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

// The form of the absolute path `path` that the system's wide calls take at
// any length, without the LongPathsEnabled setting: "\\?\C:\..." for a drive,
// "\\?\UNC\server\share\..." for a network folder, "/" turned to "\" and
// "." and ".." taken out first, as the system does for a path of the usual
// form, but every name kept whole (the dots and blanks that end it; a name
// such as "nul.jpg", which the usual form takes for a device). A path in that
// form already, or one that is not absolute, stays as it is. The user sees
// the path as given; only the system is handed this.
std::wstring systemPath(const QString& path);

// The usual form of a path that the system gives in the form of systemPath:
// "\\?\C:\..." as "C:\...", "\\?\UNC\server\..." as "\\server\...".
QString usualPath(const QString& path);

// What access denied stands for: a failure like any other, or, for a
// rename, also a file that is open for its deletion.
enum class AccessDenied
{
    Fails,
    MeansHeld,
};

// Whether `error` is what a call gives while another program (Explorer's
// thumbnails, a virus scanner, a search indexer) holds the file for a moment.
bool heldForAMoment(DWORD error, AccessDenied denied);

// How long a call tries again on a file that another program holds, and how
// the time between two tries passes: through `pause`, or, without one, with
// the thread asleep.
struct HeldWait
{
    HeldFilePause pause;
    std::chrono::milliseconds limit{1000};
};

// Calls `call`, a system call that gives false on failure, again while it
// fails on a file that another program holds for a moment (heldForAMoment),
// for as long as `wait` says; then gives its last result, the error left for
// GetLastError.
template <typename Call>
bool retryWhileHeld(Call call, AccessDenied denied = AccessDenied::Fails, const HeldWait& wait = {})
{
    constexpr std::chrono::milliseconds between{100};
    const auto end = std::chrono::steady_clock::now() + wait.limit;
    for (;;) {
        if (call())
            return true;
        const DWORD error = GetLastError();
        const bool again = heldForAMoment(error, denied) &&
                           std::chrono::steady_clock::now() < end &&
                           (wait.pause ? wait.pause(between) : (Sleep(between.count()), true));
        if (!again) {
            SetLastError(error);
            return false;
        }
    }
}

// Opens a file as CreateFileW does, again while another program holds it
// for a moment (retryWhileHeld).
UniqueHandle openRetrying(const QString& path, DWORD access, DWORD sharing, DWORD disposition,
                          DWORD flags, const HeldWait& wait = {});

// The path that `call` writes, called as GetCurrentDirectoryW is: it gives
// the length written, or the size it needs when the buffer is too small, or 0
// on failure (nothing then).
template <typename Call> std::optional<QString> pathFromSystem(Call call)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = call(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0)
            return std::nullopt;
        if (length < buffer.size())
            return QString::fromWCharArray(buffer.data(), static_cast<qsizetype>(length));
        buffer.resize(length);
    }
}

// The system's text for `error`.
std::string errorText(DWORD error);

// Throws FileError with `what` and the system's text for `error`.
[[noreturn]] void fail(const std::string& what, DWORD error);

// How a volume keeps the times of its files: in UTC (NTFS), or in local
// time (FAT, exFAT), which the system gives as UTC converted with the
// offset of today, whatever the season of the time itself ("File Times").
enum class StoredTimes
{
    Universal,
    Local,
};

// How the volume that holds the open file `file` keeps its times.
StoredTimes storedTimesOf(HANDLE file);

// A file time as the system gives it, as local time, whole seconds: with the
// zone's rules for that date, or, from a volume that keeps local time, the
// local time that the volume stored.
OleDate oleDateFromFileTime(const FILETIME& time, StoredTimes stored = StoredTimes::Universal);

// The stamp of the open file `file`, or nothing when it cannot be examined.
std::optional<FileStamp> stampOf(HANDLE file);

// The form of the path of the existing file `absolutePath` that the shell
// (ShellExecuteW) takes: the path itself below MAX_PATH characters, else its
// short 8.3 form where the volume keeps one and that is short enough. Nothing
// when there is none.
std::optional<QString> desktopPath(const QString& absolutePath);

// Whether the last part of `path` is spelled exactly so in its folder.
bool spelledOnDisk(const QString& path);

} // namespace platform::windows
