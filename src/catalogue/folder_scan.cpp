/*
 * Fills the photo table from the current folder, then sorts it by date. Slots are filled in
 * listing order, so when there are too many files the first listed are kept, not the oldest.
 */
#include "folder_scan.h"

#include "platform/files.h"

#include <utility>

namespace catalogue {

ScanResult scanCurrentFolder(PhotoTable& table)
{
    table.photo_count = 0;
    table.photo_index = 0;

    const QStringList names = platform::listJpegFiles();
    if (names.isEmpty())
        return ScanResult::NothingFound;

    ScanResult result = ScanResult::Filled;
    for (const QString& name : names) {
        if (table.photo_count == PHOTO_SLOTS) {
            result = ScanResult::Overfilled;
            break;
        }
        // A file that vanished between the listing and this look is no photo.
        const auto date = platform::lastModified(name);
        // Skipping before the count goes up leaves no gap among the filled slots.
        if (!date)
            continue;
        const auto slot = static_cast<std::size_t>(table.photo_count);
        table.file_name[slot] = name;
        table.file_date[slot] = *date;
        table.comment[slot] = QString();
        table.out_flag[slot] = 0;
        ++table.photo_count;
    }
    if (table.photo_count == 0)
        return ScanResult::NothingFound;

    sortByFileDate(table);
    table.photo_index = 0;
    return result;
}

void sortByFileDate(PhotoTable& table)
{
    // Negative for an empty table or a single photo, so no pass is made.
    const std::int32_t lastPass = table.photo_count - 2;
    for (std::int32_t pass = 0; pass <= lastPass; ++pass) {
        // Each pass carries the oldest remaining date to the front: 3, 1, 2 becomes 1, 3, 2 and
        // then 1, 2, 3.
        for (std::int32_t i = table.photo_count - 1; i >= 1; --i) {
            const auto here = static_cast<std::size_t>(i);
            if (table.file_date[here] < table.file_date[here - 1]) {
                std::swap(table.file_date[here], table.file_date[here - 1]);
                std::swap(table.file_name[here], table.file_name[here - 1]);
            }
        }
    }
}

} // namespace catalogue
