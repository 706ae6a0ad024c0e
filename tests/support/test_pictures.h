#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>

// Pictures for the tests of the picture box, made at run time.

// `image` as a file of `format` ("JPEG", "PNG"); a JPEG at quality 95,
// baseline or progressive.
QByteArray encodeImage(const QImage& image, const char* format = "JPEG", bool progressive = false);

// Wider than high: red on the left, blue on the right.
QImage redLeftBlueRight(int width = 64, int height = 32);

// Puts an EXIF segment with the orientation tag right after SOI. Its data
// end in bytes that look like markers, as an embedded thumbnail's would.
QByteArray withOrientation(const QByteArray& jpeg, int orientation);

// Puts an EXIF segment right after SOI with the orientation tag and, in the
// thumbnail's own IFD, the JPEG `thumbnail`, as cameras store it.
QByteArray withExifThumbnail(const QByteArray& jpeg, int orientation, const QByteArray& thumbnail);

// Puts an EXIF segment with a GPS block (a latitude) right after SOI.
QByteArray withPosition(const QByteArray& jpeg);

// Puts the colour profile `profile` right after SOI, in APP2 "ICC_PROFILE"
// segments of at most `pieceBytes` of it each, as editors and cameras
// store it.
QByteArray withProfile(const QByteArray& jpeg, const QByteArray& profile,
                       qsizetype pieceBytes = 65519);

// Near enough for a colour that went through JPEG compression.
bool nearColour(QColor a, QColor b);
