#pragma once

#include "module1.h"

#include <QString>

namespace catalogue {

enum class ScanResult
{
    NothingFound, // no "*.jpg" file in the folder; the table is empty
    Filled,       // every photo of the folder is in the table
    Overfilled,   // more photos than slots: the first PHOTO_SLOTS were taken
};

inline const QString nothingFoundText = QStringLiteral("検索対象ありませんでした。");
inline const QString overfilledText =
    QStringLiteral("画像ファイルが201個を超えています。最初の201個を読み込みました");

// Lists the "*.jpg" files of the current directory into the table, oldest
// first, each with an empty comment and included. Sets photo_index to 0.
ScanResult scanCurrentFolder(PhotoTable& table);

// Sorts the filled slots by file_date, oldest first. Exchanges only names and
// dates; equal times are never exchanged, so photos of the same second keep
// the listing's order.
void sortByFileDate(PhotoTable& table);

} // namespace catalogue
