#pragma once

// JPEG files' metadata built byte by byte, as cameras, phones and editors lay
// it out: the segments, the EXIF blocks the tests of the picture box, the
// copies and hostile input share, and a frame header that lies about the size.

#include <QByteArray>

// A marker segment: 0xFF, `marker`, the length, `payload`.
QByteArray segment(unsigned char marker, const QByteArray& payload);

// `jpeg` with `segments` right after its start marker (SOI).
QByteArray afterStart(const QByteArray& jpeg, const QByteArray& segments);

// The payload of an EXIF segment: its name and the TIFF structure `tiff`.
QByteArray exifPayload(const QByteArray& tiff);

// A big-endian TIFF structure whose one IFD holds the orientation tag and
// nothing else.
QByteArray orientationTiff(int orientation);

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

// The frame header (SOF0/SOF2) patched to claim another size.
QByteArray withFrameSize(const QByteArray& jpeg, int width, int height);
