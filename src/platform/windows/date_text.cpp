#include "date_text.h"

#include "windows_files.h"

#include <limits>

namespace platform {

OleDate windows::oleDateFromFileTime(const FILETIME& time, StoredTimes stored)
{
    SYSTEMTIME local = {};
    bool converted = false;
    if (stored == StoredTimes::Local) {
        // Today's offset undone gives the stored clock time back; the rules
        // for the date would move a photo of the other season by an hour.
        FILETIME localTime = {};
        converted =
            FileTimeToLocalFileTime(&time, &localTime) && FileTimeToSystemTime(&localTime, &local);
    } else {
        // Local time with the rules of the zone for that date, as the file
        // system's own dialogs show it.
        SYSTEMTIME universal = {};
        converted = FileTimeToSystemTime(&time, &universal) &&
                    SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local);
    }
    if (!converted)
        return toOleDate(lastDate); // beyond the year 30827
    DateTimeParts parts;
    parts.year = local.wYear;
    parts.month = local.wMonth;
    parts.day = local.wDay;
    parts.hour = local.wHour;
    parts.minute = local.wMinute;
    parts.second = local.wSecond;
    return toOleDateInRange(parts);
}

OleDate oleDateFromTime(std::time_t t)
{
    // A file time counts 100 ns from 1601-01-01 UTC: earlier times have none.
    constexpr long long secondsFrom1601To1970 = 11'644'473'600;
    constexpr long long ticksPerSecond = 10'000'000;
    constexpr long long latest = std::numeric_limits<long long>::max() / ticksPerSecond;
    const long long seconds = static_cast<long long>(t) + secondsFrom1601To1970;
    if (seconds < 0)
        return toOleDate(firstDate);
    if (seconds > latest)
        return toOleDate(lastDate);
    ULARGE_INTEGER ticks = {};
    ticks.QuadPart = static_cast<unsigned long long>(seconds * ticksPerSecond);
    FILETIME time = {};
    time.dwLowDateTime = ticks.LowPart;
    time.dwHighDateTime = ticks.HighPart;
    return windows::oleDateFromFileTime(time);
}

} // namespace platform
