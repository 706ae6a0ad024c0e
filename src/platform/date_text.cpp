/*
 * Converts between calendar dates and OLE dates and renders them as text. Both directions go
 * through a count of days from 1970-01-01, shifted by the OLE epoch. The text functions first
 * split the value with fromOleDate, so they throw for the same values as it does.
 */
#include "date_text.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace platform {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // The year is counted from March, which puts the leap day at its end; January and February
    // belong to the year before. For 1899-12-30 the era is 4, the year in it 299 and the day of
    // the year 304, which gives -25569.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of daysFromCivil. Subtracting 146096 from a negative count makes the division round
// down.
void civilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

const long long oleEpochDays = daysFromCivil(1899, 12, 30);

// Whole seconds since the OLE epoch. Negative OLE dates count the day part
// backwards but the time part forwards, as the format defines.
long long oleToSeconds(OleDate value)
{
    // For -1.25 the day part is -1 and the fraction 0.25, so the result is -86400 + 21600 =
    // -64800, which is 06:00 on 1899-12-29. A fraction that rounds up to 86400 seconds carries
    // into the next day.
    const double days = std::trunc(value);
    const double fraction = std::fabs(value - days);
    long long seconds = static_cast<long long>(std::llround(fraction * 86400.0));
    return static_cast<long long>(days) * 86400 + seconds;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

OleDate toOleDate(const DateTimeParts& p)
{
    const long long days =
        daysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) -
        oleEpochDays;
    const double fraction = (p.hour * 3600 + p.minute * 60 + p.second) / 86400.0;
    // Before the epoch the time is subtracted, which matches how oleToSeconds reads it.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

DateTimeParts fromOleDate(OleDate value)
{
    // Checked before the conversion to integers, which is undefined for NaN and for values that do
    // not fit.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        throw std::out_of_range("date value out of range");
    long long seconds = oleToSeconds(value);
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division truncates toward zero, so a negative rest borrows a day: -64800 becomes day -1 and
    // 21600 seconds.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    DateTimeParts p;
    civilFromDays(days + oleEpochDays, p.year, p.month, p.day);
    p.hour = static_cast<int>(rest / 3600);
    p.minute = static_cast<int>(rest / 60 % 60);
    p.second = static_cast<int>(rest % 60);
    const long long unixDays = days + oleEpochDays; // 1970-01-01 was a Thursday
    // The remainder lies between -6 and 6, and adding 11 makes it positive: day 0 gives 4,
    // Thursday, and day -1 gives 3.
    p.weekday = static_cast<int>(((unixDays % 7) + 11) % 7);
    return p;
}

// Comparing years is enough, since the two limits are the first and last moments of their years.
OleDate toOleDateInRange(const DateTimeParts& parts)
{
    if (parts.year < firstDate.year)
        return toOleDate(firstDate);
    if (parts.year > lastDate.year)
        return toOleDate(lastDate);
    return toOleDate(parts);
}

QString dateTextGeneral(OleDate value)
{
    const DateTimeParts p = fromOleDate(value);
    QString text = QStringLiteral("%1/%2/%3")
                       .arg(p.year, 4, 10, QLatin1Char('0'))
                       .arg(twoDigits(p.month), twoDigits(p.day));
    // The hour has no leading zero: 1.25 gives "1899/12/31 6:00:00".
    if (p.hour != 0 || p.minute != 0 || p.second != 0)
        text +=
            QStringLiteral(" %1:%2:%3").arg(p.hour).arg(twoDigits(p.minute), twoDigits(p.second));
    return text;
}

QString dateTextFormat(OleDate value, const QString& format)
{
    static const std::array<const char*, 7> englishDays{"Sun", "Mon", "Tue", "Wed",
                                                        "Thu", "Fri", "Sat"};
    static const std::array<QString, 7> japaneseDays{
        QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
        QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土")};

    // The format is matched as a whole, not parsed; any other string throws.
    const DateTimeParts p = fromOleDate(value);
    if (format == QLatin1String("yyyy/m/d(ddd)"))
        return QStringLiteral("%1/%2/%3(%4)")
            .arg(p.year, 4, 10, QLatin1Char('0'))
            .arg(p.month)
            .arg(p.day)
            .arg(QLatin1String(englishDays[static_cast<std::size_t>(p.weekday)]));
    if (format == QLatin1String("dddddd(aaa)"))
        return QStringLiteral("%1年%2月%3日(%4)")
            .arg(p.year)
            .arg(p.month)
            .arg(p.day)
            .arg(japaneseDays[static_cast<std::size_t>(p.weekday)]);
    if (format == QLatin1String("hh:nn"))
        return twoDigits(p.hour) + QLatin1Char(':') + twoDigits(p.minute);
    throw std::invalid_argument("unknown date format");
}

} // namespace platform
