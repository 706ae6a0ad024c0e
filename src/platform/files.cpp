#include "files.h"

#include <algorithm>

namespace platform {

bool listingOrderLess(const QString& a, const QString& b)
{
    // The Windows file system compares upper-cased UTF-16 units, so "_" comes
    // after the letters, not before them as with lower-cased text.
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].toUpper().unicode();
        const char16_t y = b[i].toUpper().unicode();
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

QString pathInFolder(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(separator) ? folder + name : folder + separator + name;
}

} // namespace platform
