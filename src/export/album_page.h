#pragma once

#include "catalogue/module1.h"

#include <QString>
#include <QStringList>
#include <functional>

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

    void writeHead();                                               // rows 01 to 04
    void writeTitle(const QString& title, const PhotoTable& table); // rows 05 to 09
    void writeTemplateLine(const QString& line);                    // row T
    void writePhotos(const PhotoTable& table);                      // day and photo blocks
    void writeClosing();                                            // rows E1 to E6

private:
    void row(const QString& text) { sink_(text); }
    void writeDay(const QString& dayText);
    void writePhoto(const QString& name, platform::OleDate date, const QString& comment);

    RowSink sink_;
};

// The file name as the image source: markup characters as references, and
// the characters that a URL would cut, drop or misread percent-encoded.
QString imageSource(const QString& fileName);

// The file name as the alternative text: markup characters and line breaks
// as references.
QString imageAlternative(const QString& fileName);

// The whole page in one list of rows, for a table, title and template.
QStringList albumPageRows(const PhotoTable& table, const QString& title,
                          const QStringList& templateLines);

} // namespace album
