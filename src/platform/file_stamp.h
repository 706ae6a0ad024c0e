#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace platform {

// What tells a file from another one of the same name, and from its own
// earlier contents: the file itself (its device and its number there), its
// size, and the times of its last change, to the nanosecond. The time of the
// last change of its status also moves when a program writes the file and
// then sets its modification time back. Two stamps of a file that nobody
// touched in between are equal.
struct FileStamp
{
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::int64_t size = 0;
    // Each time in whole seconds since the epoch and the nanoseconds past
    // them: a file may carry any time, beyond what nanoseconds alone can count.
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0; // contents or status
    std::int64_t changedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file that `name` names now (a bare name resolves in the
// current directory), through links as opening it would go. Nothing when
// there is no such file.
std::optional<FileStamp> fileStamp(const QString& name);

} // namespace platform
