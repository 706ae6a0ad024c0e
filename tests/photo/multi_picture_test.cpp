// The copies of multi-picture files: the later pictures edited in place,
// the index following them where the head got shorter.

#include "location_photos.h"
#include "support/case_name.h"
#include "support/test_pictures.h"

#include <gtest/gtest.h>

namespace location_photos {

// Each row builds its file with multiPicture(), which puts an MPF index into the first picture and
// appends the second behind it. Kept follows the first picture's head: a place in the second
// picture still counts as AllButPosition, as that picture keeps its length.
INSTANTIATE_TEST_SUITE_P(
    MultiPicture, LocationFreeCopy,
    ::testing::ValuesIn(casesHere<PositionCase>({
        {"multi-picture file, the second positioned",
         [](const TestFolder& folder) {
             return multiPicture(exifSegment({.gps = GpsPointer::None}),
                                 exiftoolPhoto(folder, exiftoolPosition));
         },
         Kept::AllButPosition, Systems::Posix},
        {"multi-picture file, both positioned, the head shorter",
         [](const TestFolder& folder) {
             // One place before the index, one after it: the later picture is
             // nearer to the index.
             const QByteArray place = photoshopSegment(iptcResource(iptcKept() + iptcPlace()));
             // If each place lost 80 bytes, the first picture's size would fall by 160, but the
             // second's offset, counted from the TIFF header behind the first place, by only 80.
             // One correction for both values would send a reader to the wrong byte.
             return multiPicture(exifSegment({.bigEndian = true}) + place,
                                 exiftoolPhoto(folder, exiftoolPosition), place);
         },
         Kept::AllButPlace, Systems::Posix},
        {"multi-picture file, the second naming its place",
         [](const TestFolder& folder) {
             return multiPicture(exifSegment({.gps = GpsPointer::None}),
                                 exiftoolPhoto(folder, exiftoolPosition + exiftoolPlace));
         },
         Kept::AllButPosition, Systems::Posix},
        {"multi-picture file, the second's photoshop block in two segments with a place",
         [](const TestFolder& folder) {
             // exiftoolPlace has no GPS tag: what must go is place text in a block too large for
             // one segment.
             return multiPicture(exifSegment({.gps = GpsPointer::None}),
                                 photoshopBlockPhoto(folder, exiftoolPlace));
         },
         Kept::AllButPosition, Systems::Posix},
        {"multi-picture file, the first unreadable",
         [](const TestFolder& folder) {
             return multiPicture(exifSegment({.bigEndian = false, .gps = GpsPointer::OutsideTiff}) +
                                     xmpSegment(true),
                                 exiftoolPhoto(folder, exiftoolPosition));
         },
         Kept::OrientationOnly, Systems::Posix},
        {"multi-picture file without a position",
         [](const TestFolder&) {
             // Both pictures are built without exiftool, so this row is not limited to Posix.
             return multiPicture(exifSegment({.gps = GpsPointer::None}),
                                 encodeImage(redLeftBlueRight()));
         },
         Kept::Everything},
    })),
    CaseName());

} // namespace location_photos
