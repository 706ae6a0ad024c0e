#pragma once

#include "file_stamp.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace platform {

// Loads the picture of a JPEG file for a box of `box` pixels (device pixels,
// for a sharp picture on a dense screen). The picture is decoded at about the
// box size (a camera photo need not be decoded whole), turned as its EXIF
// orientation says, and stretched to exactly `box`. Returns a null image when
// the file cannot be shown: it is missing, empty, no JPEG, cut short inside
// its picture (a file that lacks only its end marker is shown), or claims a
// size beyond any camera or beyond what its bytes can hold.
QImage loadPicture(const QString& name, QSize box);

// A picture as loadPicture gives it, and the stamp of the file it was read
// from, taken from the open file before its first byte was read: a file that
// changes after that has another stamp.
struct StampedPicture
{
    QImage picture;
    std::optional<FileStamp> stamp; // nothing when the file could not be opened
};
StampedPicture loadStampedPicture(const QString& name, QSize box);

} // namespace platform
