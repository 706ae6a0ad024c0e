/*
 * Checks the conversion between calendar parts, day numbers with a fraction for the time of day,
 * and the texts made from them. One table drives the conversion in both directions and three kinds
 * of text from the same row, so a wrong day number shows up in several places. Further tests cover
 * rounding to whole seconds and the way from a file's time to a local date. The last of these
 * depend on the process's time zone, which is switched through a guard object and must be restored
 * before other tests read a local time.
 */
#include "platform/date_text.h"
#include "support/test_folder.h"

#include <QByteArray>
#include <cmath>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using platform::DateTimeParts;
using platform::OleDate;

struct DateCase
{
    // The order is year, month, day, hour, minute, second, weekday, with weekdays running from 0
    // for Sunday to 6 for Saturday.
    DateTimeParts parts; // weekday included: fromOleDate must give it back
    OleDate ole;
    // Month and day have two digits here but the hour has no leading zero, and at exactly midnight
    // the time is left out: day 38123 gives "2004/05/16" alone.
    const char* general;
    const char* shortDate; // "yyyy/m/d(ddd)"
    const char* longDate;  // "dddddd(aaa)"
    const char* time;      // "hh:nn"
};

void PrintTo(const DateCase& c, std::ostream* os)
{
    *os << c.general;
}

class DateTexts : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(DateTexts, ConvertBothWaysAndFormat)
{
    const DateCase& c = GetParam();
    // Most times of day have no exact binary fraction, so the values are compared with a
    // tolerance. 1e-9 of a day is less than a tenth of a millisecond, far below the whole seconds
    // that the parts can hold.
    EXPECT_NEAR(platform::toOleDate(c.parts), c.ole, 1e-9);

    const DateTimeParts back = platform::fromOleDate(c.ole);
    EXPECT_EQ(back.year, c.parts.year);
    EXPECT_EQ(back.month, c.parts.month);
    EXPECT_EQ(back.day, c.parts.day);
    EXPECT_EQ(back.hour, c.parts.hour);
    EXPECT_EQ(back.minute, c.parts.minute);
    EXPECT_EQ(back.second, c.parts.second);
    EXPECT_EQ(back.weekday, c.parts.weekday);

    // The expected texts are stored as UTF-8 bytes because the long dates contain Japanese
    // characters; fromUtf8 decodes them before the comparison.
    EXPECT_EQ(platform::dateTextGeneral(c.ole), QString::fromUtf8(c.general));
    EXPECT_EQ(platform::dateTextFormat(c.ole, QStringLiteral("yyyy/m/d(ddd)")),
              QString::fromUtf8(c.shortDate));
    EXPECT_EQ(platform::dateTextFormat(c.ole, QStringLiteral("dddddd(aaa)")),
              QString::fromUtf8(c.longDate));
    EXPECT_EQ(platform::dateTextFormat(c.ole, QStringLiteral("hh:nn")), QString::fromUtf8(c.time));
}

// The fraction of a day for a time: 9:05:03 is 32400 + 300 + 3 = 32703 seconds, which gives about
// 0.3785. The divisor must stay a floating-point number, as an integer division would turn every
// time within the day into 0.
constexpr double hours(int h, int m = 0, int s = 0)
{
    return (h * 3600 + m * 60 + s) / 86400.0;
}

// The rows of 2004 include every weekday, so each short English and Japanese name is checked. For
// -1.25 the whole part goes back one day to December 29 and the quarter runs forward to 6:00;
// rounding down to -2 instead would give 18:00 on December 28. Day 73110 is March 1, 2100 only if
// 2100 has no February 29. The tests are named by index because the texts contain slashes and
// blanks, which GoogleTest does not allow in a name.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateTexts,
    ::testing::Values(DateCase{{2004, 5, 16, 9, 5, 3, 0},
                               38123 + hours(9, 5, 3),
                               "2004/05/16 9:05:03",
                               "2004/5/16(Sun)",
                               "2004年5月16日(日)",
                               "09:05"},
                      DateCase{{2004, 5, 16, 0, 0, 0, 0},
                               38123,
                               "2004/05/16",
                               "2004/5/16(Sun)",
                               "2004年5月16日(日)",
                               "00:00"},
                      DateCase{{2004, 5, 17, 0, 0, 1, 1},
                               38124 + hours(0, 0, 1),
                               "2004/05/17 0:00:01",
                               "2004/5/17(Mon)",
                               "2004年5月17日(月)",
                               "00:00"},
                      DateCase{{2004, 5, 18, 12, 0, 0, 2},
                               38125.5,
                               "2004/05/18 12:00:00",
                               "2004/5/18(Tue)",
                               "2004年5月18日(火)",
                               "12:00"},
                      DateCase{{2004, 5, 19, 23, 59, 59, 3},
                               38126 + hours(23, 59, 59),
                               "2004/05/19 23:59:59",
                               "2004/5/19(Wed)",
                               "2004年5月19日(水)",
                               "23:59"},
                      DateCase{{2004, 5, 20, 10, 30, 0, 4},
                               38127 + hours(10, 30),
                               "2004/05/20 10:30:00",
                               "2004/5/20(Thu)",
                               "2004年5月20日(木)",
                               "10:30"},
                      DateCase{{2004, 5, 21, 1, 2, 3, 5},
                               38128 + hours(1, 2, 3),
                               "2004/05/21 1:02:03",
                               "2004/5/21(Fri)",
                               "2004年5月21日(金)",
                               "01:02"},
                      DateCase{{2004, 12, 25, 18, 45, 0, 6},
                               38346 + hours(18, 45),
                               "2004/12/25 18:45:00",
                               "2004/12/25(Sat)",
                               "2004年12月25日(土)",
                               "18:45"},
                      // The epoch, and the day before it: negative values count the days
                      // backwards and the time forwards.
                      DateCase{{1899, 12, 30, 0, 0, 0, 6},
                               0.0,
                               "1899/12/30",
                               "1899/12/30(Sat)",
                               "1899年12月30日(土)",
                               "00:00"},
                      DateCase{{1899, 12, 29, 6, 0, 0, 5},
                               -1.25,
                               "1899/12/29 6:00:00",
                               "1899/12/29(Fri)",
                               "1899年12月29日(金)",
                               "06:00"},
                      // 1900 was no leap year (unlike the day numbers of some spreadsheets).
                      DateCase{{1900, 2, 28, 0, 0, 0, 3},
                               60,
                               "1900/02/28",
                               "1900/2/28(Wed)",
                               "1900年2月28日(水)",
                               "00:00"},
                      DateCase{{1900, 3, 1, 0, 0, 0, 4},
                               61,
                               "1900/03/01",
                               "1900/3/1(Thu)",
                               "1900年3月1日(木)",
                               "00:00"},
                      DateCase{{2000, 2, 29, 8, 0, 0, 2},
                               36585 + hours(8),
                               "2000/02/29 8:00:00",
                               "2000/2/29(Tue)",
                               "2000年2月29日(火)",
                               "08:00"},
                      DateCase{{2004, 2, 29, 23, 59, 0, 0},
                               38046 + hours(23, 59),
                               "2004/02/29 23:59:00",
                               "2004/2/29(Sun)",
                               "2004年2月29日(日)",
                               "23:59"},
                      DateCase{{2100, 3, 1, 0, 0, 0, 1},
                               73110,
                               "2100/03/01",
                               "2100/3/1(Mon)",
                               "2100年3月1日(月)",
                               "00:00"}),
    [](const auto& info) { return "date" + std::to_string(info.index); });

// A value that is a hair short of the next second or day is read to the
// nearest second, as the file system's whole seconds were meant.
TEST(OleRounding, FractionsRoundToTheNearestSecond)
{
    struct Case
    {
        OleDate value;
        const char* general;
    };
    // The first two rows stand on either side of half a second: 0.4 past 23:59:59 falls back, 0.6
    // carries into the next day, whose midnight text has no time. A fraction of 0.99999999 is less
    // than a millisecond short of midnight. In -1.99999999 the time runs forward from December 29,
    // so the carry must lead to day 0, not to day -2.
    const Case cases[] = {
        {38123 + hours(23, 59, 59) + 0.4 / 86400, "2004/05/16 23:59:59"},
        {38123 + hours(23, 59, 59) + 0.6 / 86400, "2004/05/17"},
        {38123 + 0.99999999, "2004/05/17"},
        {38123 + hours(9, 5, 3) - 1e-9, "2004/05/16 9:05:03"},
        {-1.99999999, "1899/12/30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::dateTextGeneral(c.value), QString::fromUtf8(c.general))
            << "value " << c.value;
    // The weekday has to be taken after the rounding: the value rounds up to Monday, May 17, while
    // its whole part alone is still Sunday, which would give 0.
    EXPECT_EQ(platform::fromOleDate(38123 + 0.99999999).weekday, 1);
}

// Switches the process's time zone for one test and puts the old one back.
class ZoneGuard
{
public:
    // The old value is saved before it is overwritten. The C library may keep using the zone it
    // read earlier, so tzset must follow the change.
    explicit ZoneGuard(const char* zone)
    {
        if (qEnvironmentVariableIsSet("TZ"))
            previous_ = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
    }
    // Runs when the block ends, also after an early return. A variable that was not set before is
    // removed instead of set to an empty text, which would be another state.
    ~ZoneGuard()
    {
        if (previous_)
            qputenv("TZ", *previous_);
        else
            qunsetenv("TZ");
        tzset();
    }
    // A copy would restore the zone a second time, perhaps after another guard has set its own.
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

private:
    // Empty if TZ was not set at all, which differs from holding an empty value.
    std::optional<QByteArray> previous_;
};

// 2004-05-16 00:30:15 UTC.
const std::time_t utcHalfPastMidnight = 1084667415;

TEST(OleFromFileTime, GivesTheLocalTimeOfTheZone)
{
    // Expects the tests to run in a zone nine hours ahead of UTC: 0:30:15 becomes 9:30:15 on the
    // same day.
    EXPECT_EQ(platform::dateTextGeneral(platform::oleDateFromTime(utcHalfPastMidnight)),
              QStringLiteral("2004/05/16 9:30:15"));
    EXPECT_DOUBLE_EQ(platform::oleDateFromTime(localTime(2004, 5, 16, 9, 5, 3)),
                     38123 + hours(9, 5, 3));
}

TEST(OleFromFileTime, FollowsTheZoneOfTheProcess)
{
    // The skip leaves the test at once, so no guard is made on Windows.
    if (onWindows)
        GTEST_SKIP() << "Windows takes the system's zone, which a process cannot switch for "
                        "itself; under wine it comes from the TZ that wine starts with";
    const std::time_t t = utcHalfPastMidnight;
    {
        ZoneGuard utc("UTC");
        EXPECT_EQ(platform::dateTextGeneral(platform::oleDateFromTime(t)),
                  QStringLiteral("2004/05/16 0:30:15"));
        // Time 0 is the start of 1970, which lies 25569 days after day 0 at the end of 1899.
        EXPECT_DOUBLE_EQ(platform::oleDateFromTime(0), 25569.0);
    }
    {
        // Summer time: the local clock, not standard time.
        ZoneGuard eastern("EST5EDT,M3.2.0,M11.1.0");
        // In May this zone is four hours behind UTC, so 0:30 on Sunday becomes 20:30 on Saturday,
        // and both date and weekday move back. Standard time, five hours behind, would give 19:30.
        EXPECT_EQ(
            platform::dateTextFormat(platform::oleDateFromTime(t), QStringLiteral("dddddd(aaa)")) +
                platform::dateTextFormat(platform::oleDateFromTime(t), QStringLiteral("hh:nn")),
            QStringLiteral("2004年5月15日(土)20:30"));
    }
    // Both guards are gone here, so this fails if the destructor does not restore the variable or
    // does not call tzset.
    EXPECT_EQ(platform::dateTextGeneral(platform::oleDateFromTime(t)),
              QStringLiteral("2004/05/16 9:30:15"))
        << "the test's zone is back";
}

} // namespace
