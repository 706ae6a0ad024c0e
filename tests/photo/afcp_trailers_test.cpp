// The copies' AFCP trailers: the IPTC places taken out in place, the
// offsets following a head that got shorter.

#include "location_photos.h"
#include "photo/photo_location.h"
#include "support/case_name.h"
#include "support/test_pictures.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace location_photos {

// Two AFCP trailers, the first one's IPTC block inside the second one's, at
// the place where the second one's edit moves a dataset of a place that a
// caption held as text; before the edit, only zeros lie there.
TEST(LocationFreeTrailers, LeaveNoPlaceThatAnEditOfAnotherBroughtAbout)
{
    // AFCP numbers are written big-endian here, whatever order the photo's Exif data uses.
    const TiffMaker bigEndian(true);
    const QByteArray hidden = iptcDataset(2, 90, "Hidden");
    const QByteArray filler(24, '\0');
    // A dataset is five bytes of header and its value, so the city takes 13 bytes, the keyword 11
    // and the caption 40. Within the block the caption's text starts at 29, its zeros run from 29
    // to 53 and the hidden dataset from 53 to 64.
    const QByteArray block = iptcDataset(2, 90, "Testcity") + iptcDataset(2, 25, "abcdef") +
                             iptcDataset(2, 120, filler + hidden);
    const QByteArray jpeg = photo(exifSegment({.gps = GpsPointer::None}));
    const auto blockAt = static_cast<std::uint32_t>(jpeg.size());
    // Where the hidden dataset lands once the city before it is gone: 53 - 13 = 40 bytes into the
    // block, which is the keyword's 11, the caption's header of 5 and the 24 zeros.
    const auto movedTo = static_cast<std::uint32_t>(blockAt + 11 + 5 + filler.size());
    const auto header = [&](std::uint32_t at, std::uint32_t size) {
        return "AXS!" + bigEndian.encoded(2, 1) + bigEndian.encoded(2, 1) +
               bigEndian.encoded(4, 0) + "IPTC" + bigEndian.encoded(4, size) +
               bigEndian.encoded(4, at);
    };
    const auto secondAt = static_cast<std::uint32_t>(blockAt + block.size());
    // A header with one entry is 24 bytes long: 12 up to the entry count and reserved field, then
    // 12 for the entry's tag, size and offset.
    const std::uint32_t firstAt = secondAt + 24;
    // Each trailer ends in a 12-byte record giving its header's offset from the file's start. The
    // last record leads to the outer block, the one before it to the range inside the caption.
    const QByteArray file = jpeg + block +
                            header(blockAt, static_cast<std::uint32_t>(block.size())) +
                            header(movedTo, static_cast<std::uint32_t>(hidden.size())) + "AXS!" +
                            bigEndian.encoded(4, firstAt) + bigEndian.encoded(4, 0) + "AXS!" +
                            bigEndian.encoded(4, secondAt) + bigEndian.encoded(4, 0);
    // If the range held anything but zeros now, the place would not be one that the edit brought
    // about.
    ASSERT_TRUE(file.mid(static_cast<qsizetype>(movedTo), hidden.size()).count('\0') ==
                hidden.size());

    const QByteArray copied = locationFreeCopyOf(file);
    const std::span<const std::uint8_t> copy(reinterpret_cast<const std::uint8_t*>(copied.data()),
                                             static_cast<std::size_t>(copied.size()));
    // A second pass over the copy must have nothing left to take out.
    EXPECT_FALSE(photo::withoutLocation(copy));
    EXPECT_FALSE(copied.contains("Hidden"));
    EXPECT_FALSE(copied.contains("Testcity"));
    EXPECT_EQ(copied.size(), file.size());
}

TEST(LocationFreeTrailers, FindTheirBlocksBehindAShorterHead)
{
    const QByteArray file =
        withAfcpTrailer(photo(exifSegment({.gps = GpsPointer::None}) +
                              photoshopSegment(iptcResource(iptcKept() + iptcPlace()))),
                        iptcKept() + iptcPlace());
    const QByteArray copy = locationFreeCopyOf(file);
    // With a head of the same length, offsets left as they were would still be right and the
    // checks below would prove nothing.
    ASSERT_LT(copy.size(), file.size());
    const auto u32 = [&](qsizetype at) {
        return qFromBigEndian<std::uint32_t>(copy.constData() + at);
    };
    // The closing record's offset field starts eight bytes before the end, and the entry's block
    // offset 20 bytes into the header.
    const std::uint32_t header = u32(copy.size() - 8);
    EXPECT_EQ(copy.mid(header, 4), "AXS!");
    const std::uint32_t block = u32(header + 20);
    EXPECT_EQ(copy.mid(block, iptcKept().size()), iptcKept());
}

INSTANTIATE_TEST_SUITE_P(
    Afcp, LocationFreeCopy,
    ::testing::ValuesIn(casesHere<PositionCase>({
        {"iptc place in an afcp trailer",
         [](const TestFolder&) {
             return withAfcpTrailer(photo(exifSegment({.gps = GpsPointer::None})),
                                    iptcKept() + iptcPlace());
         },
         Kept::AllButPosition},
        {"afcp trailer behind a head that got shorter",
         [](const TestFolder&) {
             // The trailer's offsets, counted from the file's start, follow the head.
             return withAfcpTrailer(photo(exifSegment({.gps = GpsPointer::None}) +
                                          photoshopSegment(iptcResource(iptcKept() + iptcPlace()))),
                                    iptcKept() + iptcPlace());
         },
         Kept::AllButPlace, Systems::Posix},
        {"afcp trailer without a place",
         [](const TestFolder&) {
             // The counterpart to the cases above: a trailer alone, with no place in it, is no
             // reason to change the photo.
             return withAfcpTrailer(photo(exifSegment({.gps = GpsPointer::None})), iptcKept());
         },
         Kept::Everything},
    })),
    CaseName());

} // namespace location_photos
