#pragma once

#include "photo.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <span>

namespace album {

// Receives the page one row at a time, without its line end. The export
// streams the rows to the open page; tests may collect them.
using RowSink = std::function<void(const QString& row)>;

// The parts of the page that come from outside, each asked for where the
// page reaches it: the title once the head is out (the export's prompt comes
// with the page open), the template's lines once the title is known.
struct PageSources
{
    std::function<QString()> title;
    std::function<QStringList()> templateLines;
};

// Writes "index.html" row by row, for the listed photos (at least one): the
// head (before the title is known), then the title rows, the template rows,
// the day and photo blocks, and the closing block.
void writeAlbumPage(const RowSink& sink, std::span<const Photo> photos, const PageSources& sources);

// The file name as the image source: markup characters as references, and
// the characters that a URL would cut, drop or misread percent-encoded.
QString imageSource(const QString& fileName);

// The file name as the alternative text: markup characters and line breaks
// as references.
QString imageAlternative(const QString& fileName);

// The whole page in one list of rows, for the listed photos (at least one),
// a title and the template's lines.
QStringList albumPageRows(std::span<const Photo> photos, const QString& title,
                          const QStringList& templateLines);

} // namespace album
