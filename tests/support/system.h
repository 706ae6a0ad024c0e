#pragma once

// What the tests need of the system beneath them, where POSIX systems and
// Windows differ (system_posix.cpp, system_windows.cpp).

#include <QString>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

// The cases whose expectations differ by system pick theirs with this.
#ifdef _WIN32
inline constexpr bool onWindows = true;
#else
inline constexpr bool onWindows = false;
#endif

// The systems that a row of a table of cases holds on.
enum class Systems
{
    All,
    Posix,   // e.g. two names that differ in letter case alone, or a symbolic link
    Windows, // e.g. a short 8.3 name
};

constexpr bool holdsHere(Systems systems)
{
    return systems == Systems::All || (systems == Systems::Windows) == onWindows;
}

// The rows of `table` that hold on this system (each has a `systems` member).
template <typename Case> std::vector<Case> casesHere(std::initializer_list<Case> table)
{
    std::vector<Case> here;
    std::copy_if(table.begin(), table.end(), std::back_inserter(here),
                 [](const Case& c) { return holdsHere(c.systems); });
    return here;
}

// A file's last-modified time as the file system keeps it: nanoseconds on
// POSIX systems, 100-nanosecond steps on Windows.
struct FileTime
{
    std::time_t seconds = 0;
    long nanoseconds = 0;
    bool operator==(const FileTime&) const = default;
};

// Whether the file is read-only to its owner: its mode on POSIX systems, its
// read-only attribute on Windows.
bool isReadOnly(const std::filesystem::path& file);

void setModified(const std::filesystem::path& file, std::time_t mtime, long nanoseconds = 0);
FileTime modified(const std::filesystem::path& file);

// The zone of the tests' local times: Tokyo (JST-9), whatever the machine's.
void useTokyoTime();

// A named pipe (FIFO) at `path`; false where the file system keeps none
// (Windows). Opening it for writing and closing it again lets a reader that
// waits on it go on.
bool makeNamedPipe(const std::filesystem::path& path);
void releaseNamedPipe(const std::filesystem::path& path);

// The short 8.3 form of the path of an existing file or folder, where the
// file system keeps one (Windows); nothing elsewhere.
std::optional<std::filesystem::path> shortPath(const std::filesystem::path& path);

// Another program holding the file `path` open for `time` from the moment it
// is open, from a thread of its own, as Windows programs do: a thumbnailer
// reads it sharing reading and writing but not its deletion (`Sharing::
// ReadWrite`); a virus scanner or a sync client shares nothing. On POSIX
// systems an open file keeps nobody from it: held() is false there.
class HeldFile
{
public:
    enum class Sharing
    {
        ReadWrite,
        Nothing,
    };
    HeldFile(const std::filesystem::path& path, std::chrono::milliseconds time, Sharing sharing);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return held_; }

private:
    std::thread holder_;
    bool held_ = false;
};

// Whether the system's open dialog lists the file `name` under the filter
// pattern `pattern`: as the system's wildcards match (PathMatchSpecW) on
// Windows, as Qt's own dialog matches on a file system that tells letter case
// apart elsewhere.
bool dialogLists(const QString& name, const QString& pattern);
