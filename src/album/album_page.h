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

// Writes "index.html" row by row, in the order the export needs: the head
// (before the title is known), then the title rows, the template rows, the
// day and photo blocks, and the closing block.
class AlbumPageWriter
{
public:
    explicit AlbumPageWriter(RowSink sink) : sink_(std::move(sink)) {}

    // The head as far as the robots line: all that is known before the title.
    void writeHead();
    // The title with the first photo's date, the end of the head, the heading.
    void writeTitle(const QString& title, std::span<const Photo> photos);
    void writeTemplateLine(const QString& line);
    // A day header wherever the day changes, and each included photo.
    void writePhotos(std::span<const Photo> photos);
    // Four empty lines and the end tags.
    void writeClosing();

private:
    void row(const QString& text) { sink_(text); }
    void writeDay(const QString& dayText);
    void writePhoto(const Photo& photo);

    RowSink sink_;
};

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
