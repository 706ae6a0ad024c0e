/*
 * Turns a system time into an OLE date by way of its local calendar parts.
 */
#include "date_text.h"

#include <algorithm>

namespace platform {

OleDate oleDateFromTime(std::time_t t)
{
    std::tm local{};
    // On failure the sign of t picks which end of the date range stands in.
    if (localtime_r(&t, &local) == nullptr)
        return toOleDate(t < 0 ? firstDate : lastDate);
    DateTimeParts p;
    p.year = local.tm_year + 1900;
    p.month = local.tm_mon + 1;
    p.day = local.tm_mday;
    p.hour = local.tm_hour;
    p.minute = local.tm_min;
    p.second = std::min(local.tm_sec, 59); // a leap second has no OLE form
    return toOleDateInRange(p);
}

} // namespace platform
