// The copies' IPTC in Photoshop's block: the datasets of the place taken
// out, the digest kept true, a block over several segments read as one.

#include "location_photos.h"
#include "support/case_name.h"
#include "support/system.h"
#include "support/test_folder.h"
#include "support/test_pictures.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace location_photos {

// The cases above compare every tag; this one makes sure that the block
// does go on in a second segment and that its IPTC is there to compare.
TEST(LocationFreePhotoshopBlock, InTwoSegmentsKeepsItsIptc)
{
    // GTEST_SKIP returns from the test body, so nothing below runs on Windows. The cases in the
    // table that need exiftool carry Systems::Posix instead.
    if (onWindows)
        GTEST_SKIP() << "exiftool writes the photo";
    TestFolder folder;
    for (const bool place : {false, true}) {
        SCOPED_TRACE(place ? "with a place" : "without a place");
        const QByteArray original =
            photoshopBlockPhoto(folder, place ? exiftoolPlace : QStringList{});
        // The length of 14 takes in the zero that closes the signature. Two hits mean two
        // segments; with one, the checks below would pass without a block that goes on.
        ASSERT_EQ(original.count(QByteArray("Photoshop 3.0\0", 14)), 2);
        const fs::path copy = folder.write("copy.jpg", locationFreeCopyOf(original));
        const std::optional<QJsonObject> tags = tagsOf(copy);
        // Stops here when the tags could not be read, since the lines below dereference the
        // optional.
        ASSERT_TRUE(tags);
        EXPECT_EQ(tags->value("IPTC:DateCreated").toString(), "2026:05:04");
        EXPECT_EQ(tags->value("IPTC:By-line").toString(), "Tester");
        EXPECT_TRUE(tags->contains("Photoshop:PhotoshopThumbnail"));
        EXPECT_FALSE(tags->contains("IPTC:City"));
        EXPECT_FALSE(tags->contains("ExifTool:Warning"));
    }
}

// These cases run through the body of LocationFreeCopy. The Kept value picks its check:
// AllButPlace demands a shorter copy, Everything the same bytes.
INSTANTIATE_TEST_SUITE_P(
    Iptc, LocationFreeCopy,
    ::testing::ValuesIn(casesHere<PositionCase>({
        {"iptc before exif",
         [](const TestFolder&) {
             // The IPTC stands ahead of the EXIF, so taking datasets out of it moves the EXIF
             // block forward in the copy.
             return photo(photoshopSegment(iptcResource(iptcKept() + iptcPlace())) +
                          exifSegment({.bigEndian = true}));
         },
         Kept::AllButPlace},
        {"iptc after exif and xmp among other resources",
         [](const TestFolder&) {
             // The length is given because the data begin with a zero, where a plain string would
             // end.
             const QByteArray resolution("\0\x48\0\0\0\1\0\1\0\x48\0\0\0\1\0\1", 16);
             // The IPTC lies between two other resources, which must come through unchanged, and
             // its place datasets come before the kept ones.
             return photo(exifSegment({.bigEndian = false}) + xmpSegment(true) +
                          photoshopSegment(resource(0x03ED, resolution) +
                                           resource(0x0404, iptcPlace() + iptcKept(), "IPTC") +
                                           resource(0x040B, "http://example.org/a")));
         },
         Kept::AllButPlace},
        {"iptc of places alone",
         [](const TestFolder&) {
             // Without a GPS pointer in the EXIF, the place datasets are what makes this copy
             // differ.
             return photo(exifSegment({.gps = GpsPointer::None}) +
                          photoshopSegment(iptcResource(iptcPlace())));
         },
         Kept::AllButPlace},
        {"iptc digest that matched",
         [](const TestFolder&) {
             // The digest is made over the IPTC with the place in it. Once the place is gone, the
             // copy's digest must match the shorter IPTC.
             const QByteArray iptc = iptcKept() + iptcPlace();
             return photo(photoshopSegment(iptcResource(iptc) + iptcDigest(iptc, true)));
         },
         Kept::AllButPlace},
        {"iptc digest that was stale",
         [](const TestFolder&) {
             // This digest did not match to begin with, so the copy must carry its old value on.
             // It also stands before the IPTC here, not after it.
             const QByteArray iptc = iptcPlace() + iptcKept();
             return photo(photoshopSegment(iptcDigest(iptc, false) + iptcResource(iptc)));
         },
         Kept::AllButPlace},
        {"iptc resource in two segments",
         [](const TestFolder&) {
             // Cut at byte 40, the resource is whole in neither segment; the two payloads must be
             // joined before it can be read.
             const QByteArray iptc = iptcResource(iptcKept() + iptcPlace());
             return photo(exifSegment({.bigEndian = true}) + photoshopSegment(iptc.left(40)) +
                          photoshopSegment(iptc.mid(40)));
         },
         Kept::AllButPlace},
        {"written by exiftool, photoshop block in two segments without a place",
         [](const TestFolder& folder) { return photoshopBlockPhoto(folder, {}); }, Kept::Everything,
         Systems::Posix},
        {"written by exiftool, photoshop block in two segments with a place",
         [](const TestFolder& folder) {
             return photoshopBlockPhoto(folder, exiftoolPosition + exiftoolPlace);
         },
         Kept::AllButPlace, Systems::Posix},
        {"empty iptc record",
         [](const TestFolder&) {
             // A record without datasets has nothing to take out, so the copy must equal the
             // original byte for byte.
             return photo(exifSegment({.gps = GpsPointer::None}) +
                          photoshopSegment(iptcResource({})));
         },
         Kept::Everything},
        {"iptc without a place",
         [](const TestFolder&) { return photo(photoshopSegment(iptcResource(iptcKept()))); },
         Kept::Everything},
        {"written by exiftool, places in iptc and xmp with a digest",
         [](const TestFolder& folder) {
             return exiftoolPhoto(folder, exiftoolPosition + exiftoolPlace);
         },
         Kept::AllButPlace, Systems::Posix},
    })),
    CaseName());

} // namespace location_photos
