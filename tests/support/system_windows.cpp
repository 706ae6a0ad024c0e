/*
 * Implements the test helpers with Windows calls. File times pass through openForTimes and are
 * converted between Unix time and 100-nanosecond ticks since 1601. HeldFile keeps a file open from
 * its own thread, and its constructor waits until that open has succeeded or failed.
 */
#include "system.h"

#include <QString>
#include <future>
#include <stdexcept>
#include <stdlib.h>
#include <time.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shlwapi.h>

namespace {

// 100-nanosecond steps from 1601-01-01 UTC to 1970-01-01 UTC.
constexpr long long ticksTo1970 = 116'444'736'000'000'000;

// Gives the path as UTF-8 for exception texts, independent of the code page. The characters are
// copied one by one because u8string need not return a std::string.
std::string shown(const std::filesystem::path& file)
{
    const auto utf8 = file.u8string();
    return std::string(utf8.begin(), utf8.end());
}

// Shares everything, so that this handle does not keep others from the file, and asks for backup
// semantics, without which a folder cannot be opened. It throws on failure; the caller closes the
// handle.
HANDLE openForTimes(const std::filesystem::path& file, DWORD access)
{
    const HANDLE handle =
        CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + shown(file));
    return handle;
}

} // namespace

void setModified(const std::filesystem::path& file, std::time_t mtime, long nanoseconds)
{
    ULARGE_INTEGER ticks = {};
    // One second and 250 nanoseconds become 10'000'002 ticks plus the offset to 1601; the last 50
    // nanoseconds are dropped.
    ticks.QuadPart = static_cast<unsigned long long>(static_cast<long long>(mtime) * 10'000'000 +
                                                     nanoseconds / 100 + ticksTo1970);
    const FILETIME time{ticks.LowPart, ticks.HighPart};
    const HANDLE handle = openForTimes(file, FILE_WRITE_ATTRIBUTES);
    // The null leaves the creation time alone. The result is kept so that the handle is closed
    // before a throw.
    const bool set = SetFileTime(handle, nullptr, &time, &time) != 0;
    CloseHandle(handle);
    if (!set)
        throw std::runtime_error("cannot set the time of " + shown(file));
}

bool isReadOnly(const std::filesystem::path& file)
{
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        throw std::runtime_error("cannot examine " + file.string());
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

FileTime modified(const std::filesystem::path& file)
{
    const HANDLE handle = openForTimes(file, FILE_READ_ATTRIBUTES);
    FILETIME time = {};
    const bool got = GetFileTime(handle, nullptr, nullptr, &time) != 0;
    CloseHandle(handle);
    if (!got)
        throw std::runtime_error("cannot examine " + shown(file));
    ULARGE_INTEGER ticks = {};
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    // The reverse of setModified: 10'000'002 ticks give 1 second and 200 nanoseconds.
    const long long since1970 = static_cast<long long>(ticks.QuadPart) - ticksTo1970;
    return {static_cast<std::time_t>(since1970 / 10'000'000),
            static_cast<long>(since1970 % 10'000'000 * 100)};
}

void useTokyoTime()
{
    // The C runtime's zone, for mktime and localtime. Windows itself takes
    // its zone from wine, which has it from TZ when it starts: ctest sets it.
    _putenv_s("TZ", "JST-9");
    _tzset();
}

std::optional<std::filesystem::path> shortPath(const std::filesystem::path& path)
{
    std::wstring buffer(MAX_PATH, L'\0');
    const DWORD length =
        GetShortPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    // On success the length leaves out the closing zero. When the buffer is too small, it is the
    // size needed, hence the comparison with the buffer's size.
    if (length == 0 || length >= buffer.size())
        return std::nullopt;
    buffer.resize(length);
    return std::filesystem::path(buffer);
}

HeldFile::HeldFile(const std::filesystem::path& path, std::chrono::milliseconds time,
                   Sharing sharing)
{
    // Carries the outcome of the open from the thread to the constructor.
    std::promise<bool> opened;
    std::future<bool> isOpen = opened.get_future();
    const DWORD shared = sharing == Sharing::ReadWrite ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    // Path and time are copied, since the thread outlives the constructor's arguments. The lambda
    // is mutable because set_value changes the promise it owns.
    holder_ = std::thread([path, time, shared, opened = std::move(opened)]() mutable {
        // The long form, as the program's own calls take any path.
        const std::wstring name =
            L"\\\\?\\" + std::filesystem::absolute(path).make_preferred().wstring();
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, shared, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        // Reported before the sleep, so the constructor returns while the file is still held.
        opened.set_value(file != INVALID_HANDLE_VALUE);
        if (file == INVALID_HANDLE_VALUE)
            return;
        Sleep(static_cast<DWORD>(time.count()));
        CloseHandle(file);
    });
    // Blocks until the open was tried. Only this thread writes held_, so reading it later needs no
    // lock.
    held_ = isOpen.get();
}

HeldFile::~HeldFile()
{
    // Waits out the rest of the time: destroyed 100 ms into a hold of 500 ms, it blocks for about
    // 400 ms more.
    holder_.join();
}

bool makeNamedPipe(const std::filesystem::path&)
{
    return false;
}

void releaseNamedPipe(const std::filesystem::path&) {}

bool dialogLists(const QString& name, const QString& pattern)
{
    // QString's UTF-16 units have the size of wchar_t on Windows, so the text passes unconverted.
    // The match ignores letter case: *.jpg lists A.JPG.
    return PathMatchSpecW(reinterpret_cast<const wchar_t*>(name.utf16()),
                          reinterpret_cast<const wchar_t*>(pattern.utf16())) != FALSE;
}
