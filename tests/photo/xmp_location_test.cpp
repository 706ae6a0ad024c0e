// The copies' XMP: positions and places blanked, as attributes and as
// elements, in the extended XMP too.

#include "location_photos.h"
#include "support/case_name.h"
#include "support/test_pictures.h"

#include <gtest/gtest.h>

namespace location_photos {

// Each case pairs a function that builds a photo with what its copy must still hold. Cases with
// nothing to remove expect Kept::Everything, so blanking that reaches too far fails here just as
// one that misses a place does.
INSTANTIATE_TEST_SUITE_P(
    Xmp, LocationFreeCopy,
    ::testing::ValuesIn(casesHere<PositionCase>({
        {"xmp only", [](const TestFolder&) { return photo(xmpSegment(true)); },
         Kept::AllButPosition},
        {"extended xmp",
         [](const TestFolder&) {
             // The main packet is built as in the next case, which must stay whole, so what has to
             // go lies in the extended segments.
             return photo(xmpSegment(false, true) + extendedXmpSegments(true));
         },
         Kept::AllButPosition},
        {"extended xmp without a position",
         [](const TestFolder&) {
             return photo(xmpSegment(false, true) + extendedXmpSegments(false));
         },
         Kept::Everything},
        {"xmp without a position", [](const TestFolder&) { return photo(xmpSegment(false)); },
         Kept::Everything},
        {"written by exiftool, xmp only",
         [](const TestFolder& folder) {
             // The rating shares the XMP with the coordinates but tells nothing of a place.
             return exiftoolPhoto(folder,
                                  {"-XMP-exif:GPSLatitude=35.652345",
                                   "-XMP-exif:GPSLongitude=139.745432", "-XMP-xmp:Rating=3"});
         },
         Kept::AllButPosition, Systems::Posix},
        {"xmp place attributes and elements",
         [](const TestFolder&) { return photo(xmpPlaceSegment()); }, Kept::AllButPosition},
        {"extended xmp with a place",
         [](const TestFolder&) {
             // A place without coordinates, in the extended part, must go too.
             return photo(xmpSegment(false, true) + extendedXmpSegments(false, true));
         },
         Kept::AllButPosition},
    })),
    CaseName());

} // namespace location_photos
