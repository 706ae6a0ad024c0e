#include "file_stamp.h"

#include "windows_files.h"

#include <utility>

namespace platform {

namespace {

// 100-nanosecond steps from 1601-01-01 to 1970-01-01, both UTC.
constexpr std::int64_t ticksTo1970 = 116'444'736'000'000'000;
constexpr std::int64_t ticksPerSecond = 10'000'000;

// A file time in 100-nanosecond steps since 1601 as seconds since the epoch
// and the nanoseconds past them (never negative, also before 1970).
std::pair<std::int64_t, std::int64_t> secondsAndNanoseconds(std::int64_t ticks)
{
    const std::int64_t since1970 = ticks - ticksTo1970;
    std::int64_t seconds = since1970 / ticksPerSecond;
    std::int64_t rest = since1970 % ticksPerSecond;
    if (rest < 0) {
        --seconds;
        rest += ticksPerSecond;
    }
    return {seconds, rest * 100};
}

} // namespace

std::optional<FileStamp> windows::stampOf(HANDLE file)
{
    // The file itself is its volume's serial number and its index there. The
    // change time (contents or attributes) is NTFS's, as Windows keeps it
    // beside the last write time.
    BY_HANDLE_FILE_INFORMATION information = {};
    FILE_BASIC_INFO basic = {};
    if (!GetFileInformationByHandle(file, &information) ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return std::nullopt;
    const auto [modifiedSeconds, modifiedNanoseconds] =
        secondsAndNanoseconds(basic.LastWriteTime.QuadPart);
    const auto [changedSeconds, changedNanoseconds] =
        secondsAndNanoseconds(basic.ChangeTime.QuadPart);
    return FileStamp{
        .device = information.dwVolumeSerialNumber,
        .file = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow,
        .size = (std::int64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow,
        .modifiedSeconds = modifiedSeconds,
        .modifiedNanoseconds = modifiedNanoseconds,
        .changedSeconds = changedSeconds,
        .changedNanoseconds = changedNanoseconds};
}

std::optional<FileStamp> fileStamp(const QString& name)
{
    // Through links, as opening the file would go; not the folder's entry.
    const windows::UniqueHandle file(
        CreateFileW(windows::systemPath(name).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.isOpen())
        return std::nullopt;
    return windows::stampOf(file.get());
}

} // namespace platform
