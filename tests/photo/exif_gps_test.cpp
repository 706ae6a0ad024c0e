// The copies' EXIF: the GPS block taken out wherever an IFD points at it,
// every other byte in its place; unreadable EXIF left out for the
// orientation alone.

#include "location_photos.h"
#include "support/case_name.h"
#include "support/test_pictures.h"

#include <gtest/gtest.h>

namespace location_photos {

// Runs the LocationFreeCopy test over EXIF layouts: a row pairs a function that makes the photo's
// bytes with what the copy has to keep. The bytes come from exifSegment(), with or without
// xmpSegment(), put into a picture by photo(), or from exiftoolPhoto() in the rows marked Posix. A
// GPS block that can be read expects AllButPosition wherever its pointer sits, one whose values
// lie out of reach expects OrientationOnly, and a photo without a position expects Everything.
INSTANTIATE_TEST_SUITE_P(
    Exif, LocationFreeCopy,
    ::testing::ValuesIn(casesHere<PositionCase>({
        {"exif big endian",
         [](const TestFolder&) { return photo(exifSegment({.bigEndian = true})); },
         Kept::AllButPosition},
        {"exif little endian",
         [](const TestFolder&) { return photo(exifSegment({.bigEndian = false})); },
         Kept::AllButPosition},
        {"exif header ending in ff",
         [](const TestFolder&) {
             QByteArray exif = exifSegment({.bigEndian = true});
             // Overwrites the second zero after "Exif". The segment keeps its size, and the TIFF
             // behind it is still read and edited in place.
             exif[9] = '\xFF'; // after the marker, the length and "Exif\0"
             return photo(exif);
         },
         Kept::AllButPosition},
        {"gps pointer in the thumbnail ifd",
         [](const TestFolder&) {
             // IFD1 is reached through IFD0's next-IFD link, so a search that stops at IFD0 and
             // its sub-blocks would miss this position.
             return photo(exifSegment({.bigEndian = false, .gps = GpsPointer::ThumbnailIfd}));
         },
         Kept::AllButPosition},
        {"gps pointer in the exif ifd",
         [](const TestFolder&) {
             return photo(exifSegment({.bigEndian = true, .gps = GpsPointer::ExifIfd}));
         },
         Kept::AllButPosition},
        {"gps pointer in the interoperability ifd",
         [](const TestFolder&) {
             return photo(exifSegment({.bigEndian = true, .gps = GpsPointer::InteroperabilityIfd}));
         },
         Kept::AllButPosition},
        {"gps pointer in a subifd",
         [](const TestFolder&) {
             return photo(exifSegment({.bigEndian = false, .gps = GpsPointer::SubIfd}));
         },
         Kept::AllButPosition},
        // No tool reads an IFD there: the rest of the EXIF stays.
        {"an interoperability pointer that leads nowhere",
         [](const TestFolder&) {
             // The GPS pointer stays in IFD0, the default. The stray offset must not make the
             // whole EXIF count as unreadable.
             return photo(exifSegment({.bigEndian = false, .brokenInteroperabilityPointer = true}));
         },
         Kept::AllButPosition},
        {"an interoperability pointer stored as a short",
         [](const TestFolder&) {
             // In big endian a SHORT fills the first two bytes of the value field, so reading four
             // bytes there would give a wrong offset.
             return photo(exifSegment({.bigEndian = true,
                                       .gps = GpsPointer::InteroperabilityIfd,
                                       .shortPointer = true}));
         },
         Kept::AllButPosition},
        {"a broken gps block below the interoperability ifd",
         [](const TestFolder&) {
             return photo(exifSegment({.gps = GpsPointer::InteroperabilityIfd, .brokenGps = true}));
         },
         Kept::OrientationOnly},
        {"a broken gps block below a subifd",
         [](const TestFolder&) {
             return photo(exifSegment({.gps = GpsPointer::SubIfd, .brokenGps = true}));
         },
         Kept::OrientationOnly},
        // Tools that read positions find it under its name in capitals too;
        // no browser does. It goes with the rest; the orientation stays.
        {"exif with a position under its name in capitals",
         [](const TestFolder&) {
             // The new name is as long as the old one, so the segment's length field still holds.
             // The orientation to keep comes from the ordinary segment in front.
             QByteArray capitals = exifSegment({});
             capitals.replace(4, 4, "EXIF");
             return photo(exifSegment({.gps = GpsPointer::None}) + capitals);
         },
         Kept::OrientationOnly},
        {"exif and xmp",
         [](const TestFolder&) {
             return photo(exifSegment({.bigEndian = true}) + xmpSegment(true));
         },
         Kept::AllButPosition},
        {"broken exif with xmp",
         [](const TestFolder&) {
             // The XMP can be read but the EXIF cannot: the position has to go from both, and the
             // orientation has to survive.
             return photo(exifSegment({.bigEndian = false, .gps = GpsPointer::OutsideTiff}) +
                          xmpSegment(true));
         },
         Kept::OrientationOnly},
        {"exif without a position",
         [](const TestFolder&) { return photo(exifSegment({.gps = GpsPointer::None})); },
         Kept::Everything},
        {"written by exiftool, exif big endian",
         [](const TestFolder& folder) { return exiftoolPhoto(folder, exiftoolPosition); },
         Kept::AllButPosition, Systems::Posix},
        {"written by exiftool, exif little endian and xmp",
         [](const TestFolder& folder) {
             // The minus after II is part of the value, which asks exiftool for little-endian
             // EXIF.
             return exiftoolPhoto(folder, exiftoolPosition +
                                              QStringList{"-ExifByteOrder=II-",
                                                          "-XMP-exif:GPSLatitude=35.652345",
                                                          "-XMP-exif:GPSLongitude=139.745432"});
         },
         Kept::AllButPosition, Systems::Posix},
    })),
    CaseName());

} // namespace location_photos
