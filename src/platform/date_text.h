#pragma once

#include <QString>
#include <ctime>

namespace platform {

// Date-time values are OLE Automation dates: days since 1899-12-30 00:00,
// the time of day as the fraction, local time.
using OleDate = double;

struct DateTimeParts
{
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 6; // 0 = Sunday
};

OleDate toOleDate(const DateTimeParts& parts);
DateTimeParts fromOleDate(OleDate value);

// Dates reach from the year 100 to 9999. A file time beyond them (a tmpfs
// keeps any 64-bit time) is given as the nearest end, so that every date of
// the album has its texts.
inline constexpr DateTimeParts firstDate{100, 1, 1, 0, 0, 0};
inline constexpr DateTimeParts lastDate{9999, 12, 31, 23, 59, 59};
OleDate toOleDateInRange(const DateTimeParts& parts);

// The file-system time `t` as local time, truncated to whole seconds.
OleDate oleDateFromTime(std::time_t t);

// "yyyy/MM/dd H:mm:ss", the date alone when the time is 00:00:00.
QString dateTextGeneral(OleDate value);

// One of the page formats: "yyyy/m/d(ddd)", "dddddd(aaa)" or "hh:nn".
// The texts are the Japanese defaults, whatever the machine's locale.
QString dateTextFormat(OleDate value, const QString& format);

} // namespace platform
