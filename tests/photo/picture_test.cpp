// Loading a photo for the image box: the EXIF turn, the stretch, large
// photos, and the files that cannot be shown. The turned photo in the window
// itself is tested in tests/window/picture_test.cpp.

#include "photo/picture.h"
#include "support/jpeg_bytes.h"
#include "support/libjpeg_writer.h"
#include "support/test_folder.h"
#include "support/test_pictures.h"
#include "support/tiff_maker.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The size asked of the loader in these tests. A loaded picture fills it exactly, whatever its own
// proportions, so the points sampled below are coordinates in this box, not in the file's picture.
const QSize box(640, 480);

// The picture's header claims another size; the data stay as they were.
QByteArray withClaimedSize(QByteArray jpeg, int width, int height)
{
    // Starts behind the two bytes of the start marker and goes from segment to segment. The bound
    // keeps the highest index used, i + 8, inside the data.
    for (qsizetype i = 2; i + 9 < jpeg.size();) {
        const auto marker = static_cast<uchar>(jpeg[i + 1]);
        // The casts matter where char is signed: a byte from 0x80 up would otherwise turn negative
        // and spoil the length.
        const int length = (static_cast<uchar>(jpeg[i + 2]) << 8) | static_cast<uchar>(jpeg[i + 3]);
        // 0xC0 opens a baseline frame header and 0xC2 a progressive one. Behind the marker come
        // two bytes of length and one of precision, then the height and the width.
        if (marker == 0xC0 || marker == 0xC2) {
            // The height goes first, high byte first: 39000 is 0x9858 and is written as 0x98,
            // 0x58. Two bytes hold at most 65535.
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
        // The length counts its own two bytes but not the marker's, hence the extra 2.
        i += 2 + length;
    }
    // Returning the bytes unchanged would leave a good photo in place of the bad one, so a missing
    // header ends the test with an error.
    throw std::runtime_error("no frame header");
}

// Two points in the box and the colour expected at each, enough to tell which way a picture of two
// halves was turned.
struct TurnCase
{
    int orientation;
    QPoint first;
    QColor firstColour;
    QPoint second;
    QColor secondColour;
};

// GoogleTest finds this by the type of its argument and prints the text for a failed case; without
// it, it would print raw bytes.
void PrintTo(const TurnCase& c, std::ostream* os)
{
    *os << "orientation " << c.orientation;
}

class ExifTurn : public ::testing::TestWithParam<TurnCase>
{
};

// A quarter turn swaps width and height. Turned after the stretch, the picture would be 480 by 640
// and fail the size check.
TEST_P(ExifTurn, TurnsThePictureBeforeTheStretch)
{
    TestFolder folder;
    folder.write("turned.jpg",
                 withOrientation(encodeImage(redLeftBlueRight()), GetParam().orientation));
    // The loader gets a bare file name, which resolves only once the test folder is the current
    // one.
    folder.enter();

    const QImage shown = photo::loadPicture(QStringLiteral("turned.jpg"), box);
    ASSERT_EQ(shown.size(), box);
    // JPEG is lossy, so the colours are compared with a tolerance.
    EXPECT_TRUE(nearColour(shown.pixelColor(GetParam().first), GetParam().firstColour));
    EXPECT_TRUE(nearColour(shown.pixelColor(GetParam().second), GetParam().secondColour));
}

// Points well inside the halves, away from the middle at x 320 or y 240, where the stretch may
// blend the two colours. Later tests use them too.
const QPoint left(120, 240), right(520, 240), top(320, 100), bottom(320, 380);

// Orientations 5 to 8 swap the axes, so they are sampled at top and bottom. Orientation 6, a
// quarter clockwise, brings the red left edge to the top; 8 turns the other way and brings blue
// there. Pairs share their colours because the picture varies only from left to right.
INSTANTIATE_TEST_SUITE_P(Pictures, ExifTurn,
                         ::testing::Values(TurnCase{1, left, Qt::red, right, Qt::blue},
                                           TurnCase{2, left, Qt::blue, right, Qt::red},
                                           TurnCase{3, left, Qt::blue, right, Qt::red},
                                           TurnCase{5, top, Qt::red, bottom, Qt::blue},
                                           TurnCase{6, top, Qt::red, bottom, Qt::blue},
                                           TurnCase{7, top, Qt::blue, bottom, Qt::red},
                                           TurnCase{8, top, Qt::blue, bottom, Qt::red}),
                         [](const auto& info) {
                             return "orientation_" + std::to_string(info.param.orientation);
                         });

// Browsers turn a picture only by an orientation entry that is one SHORT, and
// the window shows the photo as the page will.
struct OrientationEntryCase
{
    const char* what;
    std::function<void(TiffMaker&, int ifd)> entry;
    bool turned;
};

void PrintTo(const OrientationEntryCase& c, std::ostream* os)
{
    *os << c.what;
}

class OrientationEntry : public ::testing::TestWithParam<OrientationEntryCase>
{
};

TEST_P(OrientationEntry, TurnsThePictureOnlyWhereBrowsersDo)
{
    TiffMaker tiff(true);
    const int ifd0 = tiff.ifd();
    GetParam().entry(tiff, ifd0);
    TestFolder folder;
    folder.write("turned.jpg", afterStart(encodeImage(redLeftBlueRight()),
                                          segment(0xE1, exifPayload(tiff.tiff()))));
    folder.enter();

    const QImage shown = photo::loadPicture(QStringLiteral("turned.jpg"), box);
    ASSERT_EQ(shown.size(), box);
    EXPECT_TRUE(nearColour(shown.pixelColor(GetParam().turned ? top : left), Qt::red));
    EXPECT_TRUE(nearColour(shown.pixelColor(GetParam().turned ? bottom : right), Qt::blue));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, OrientationEntry,
    ::testing::Values(
        OrientationEntryCase{"one_short", [](TiffMaker& t, int ifd) { t.shorts(ifd, 0x0112, {6}); },
                             true},
        OrientationEntryCase{"one_long", [](TiffMaker& t, int ifd) { t.longs(ifd, 0x0112, {6}); },
                             false},
        OrientationEntryCase{"two_shorts",
                             [](TiffMaker& t, int ifd) {
                                 t.shorts(ifd, 0x0112, {6, 6});
                             },
                             false},
        OrientationEntryCase{"no_short", [](TiffMaker& t, int ifd) { t.shorts(ifd, 0x0112, {}); },
                             false}),
    [](const auto& info) { return std::string(info.param.what); });

// A panorama far wider than high, whose eighth would not cover the box's
// height: reduced as its rows come, and shown whole, turned or not.
class Panorama : public ::testing::TestWithParam<int>
{
};

TEST_P(Panorama, IsShownWholeInTheBox)
{
    TestFolder folder;
    folder.write("wide.jpg",
                 withOrientation(encodeImage(redLeftBlueRight(24000, 600)), GetParam()));
    folder.enter();

    const QImage shown = photo::loadPicture(QStringLiteral("wide.jpg"), box);
    ASSERT_EQ(shown.size(), box);
    const bool turned = GetParam() == 6;
    EXPECT_TRUE(nearColour(shown.pixelColor(turned ? top : left), Qt::red));
    EXPECT_TRUE(nearColour(shown.pixelColor(turned ? bottom : right), Qt::blue));
    // The two halves meet in the middle.
    const QPoint edge = turned ? QPoint(320, 236) : QPoint(316, 240);
    const QPoint past = turned ? QPoint(320, 244) : QPoint(324, 240);
    EXPECT_TRUE(nearColour(shown.pixelColor(edge), Qt::red));
    EXPECT_TRUE(nearColour(shown.pixelColor(past), Qt::blue));
}

INSTANTIATE_TEST_SUITE_P(Pictures, Panorama, ::testing::Values(1, 6), [](const auto& info) {
    return "orientation_" + std::to_string(info.param);
});

TEST(Picture, LargeCameraPhotoLoads)
{
    // Qt's default allocation limit refuses the full decode of this size.
    QImage photo(8000, 6000, QImage::Format_RGB32);
    photo.fill(QColor(200, 120, 40));
    TestFolder folder;
    folder.write("large.jpg", encodeImage(photo));
    // Lets go of the pixels, 8000 x 6000 x 4 = 192 million bytes, before the loader decodes the
    // file.
    photo = QImage();
    folder.enter();

    const QImage shown = photo::loadPicture(QStringLiteral("large.jpg"), box);
    ASSERT_EQ(shown.size(), box);
    EXPECT_TRUE(nearColour(shown.pixelColor(320, 240), QColor(200, 120, 40)));
}

TEST(Picture, ProgressivePhotoLoads)
{
    TestFolder folder;
    // The last argument asks the encoder for a progressive file, whose picture data come in
    // several scans.
    folder.write("progressive.jpg", encodeImage(redLeftBlueRight(), "JPEG", true));
    folder.enter();
    const QImage shown = photo::loadPicture(QStringLiteral("progressive.jpg"), box);
    ASSERT_EQ(shown.size(), box);
    EXPECT_TRUE(nearColour(shown.pixelColor(left), Qt::red));
}

// Files that give no picture. The claimed sizes would otherwise take seconds
// and gigabytes to paint grey.
struct UnloadableCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* what;
    // A function rather than the bytes, so the file is made inside the running test and an
    // exception from withClaimedSize counts against that case.
    std::function<QByteArray()> bytes;
};

void PrintTo(const UnloadableCase& c, std::ostream* os)
{
    *os << c.what;
}

class Unloadable : public ::testing::TestWithParam<UnloadableCase>
{
};

TEST_P(Unloadable, GivesNoPicture)
{
    TestFolder folder;
    folder.write("bad.jpg", GetParam().bytes());
    folder.enter();
    EXPECT_TRUE(photo::loadPicture(QStringLiteral("bad.jpg"), box).isNull());
}

// The small whole photo from which the damaged files below are made. Both kinds matter, since a
// progressive file spreads its data over several scans.
QByteArray photoBytes(bool progressive = false)
{
    return encodeImage(redLeftBlueRight(), "JPEG", progressive);
}

// A claim of 39000 square is 1,521 million pixels, about 6 GB at four bytes each. 65000 square is
// 4,225 million, more than a signed 32-bit integer holds.
INSTANTIATE_TEST_SUITE_P(
    Pictures, Unloadable,
    ::testing::Values(UnloadableCase{"empty", [] { return QByteArray(); }},
                      UnloadableCase{"text", [] { return QByteArray("Hello, not a photo\n"); }},
                      UnloadableCase{"cut_in_half",
                                     [] {
                                         const QByteArray b = photoBytes();
                                         return b.left(b.size() / 2);
                                     }},
                      UnloadableCase{"progressive_cut_short",
                                     [] {
                                         const QByteArray b = photoBytes(true);
                                         // Multiplies first: 2 / 3 on its own is zero in integers.
                                         return b.left(b.size() * 2 / 3);
                                     }},
                      UnloadableCase{"header_alone", [] { return photoBytes().left(200); }},
                      UnloadableCase{"claims_39000_square",
                                     [] { return withClaimedSize(photoBytes(), 39000, 39000); }},
                      UnloadableCase{
                          "progressive_claims_39000_square",
                          [] { return withClaimedSize(photoBytes(true), 39000, 39000); }},
                      UnloadableCase{"claims_65000_square",
                                     [] { return withClaimedSize(photoBytes(), 65000, 65000); }}),
    [](const auto& info) { return std::string(info.param.what); });

// Files that end early. Some cameras and transfers drop the end marker of a
// whole picture; other files are cut inside their picture data.
struct EndCase
{
    const char* what;
    std::function<QByteArray()> bytes;
    // True where the picture data are complete, even if the end marker behind them is not.
    bool shown;
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.what;
}

class EndingEarly : public ::testing::TestWithParam<EndCase>
{
};

TEST_P(EndingEarly, IsShownOnlyWhenItsPictureIsWhole)
{
    TestFolder folder;
    folder.write("ends.jpg", GetParam().bytes());
    folder.enter();
    const QImage shown = photo::loadPicture(QStringLiteral("ends.jpg"), box);
    // A refused file must give a null picture, which has no pixels to sample, so the case ends
    // here.
    if (!GetParam().shown) {
        EXPECT_TRUE(shown.isNull());
        return;
    }
    ASSERT_EQ(shown.size(), box);
    EXPECT_TRUE(nearColour(shown.pixelColor(left), Qt::red));
    EXPECT_TRUE(nearColour(shown.pixelColor(right), Qt::blue));
}

// A picture whose every scan carries much data: a pattern rich in detail.
QByteArray detailedBytes(bool progressive)
{
    QImage image(256, 128, QImage::Format_RGB32);
    // Flat colours compress to very little. This pattern leaves enough data in the last scan for a
    // cut in its middle to fall well inside. At x 3, y 1 the colour is 3, 14, 44.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * y) & 0xFF, (x ^ y) * 7 & 0xFF, (x * 13 + y * 5) & 0xFF));
    return encodeImage(image, "JPEG", progressive);
}

// Where the last scan's header begins.
qsizetype lastScan(const QByteArray& jpeg)
{
    // Inside scan data a 0xFF is followed by a stuffed zero or a restart marker, so this pair
    // cannot turn up there by chance. The files passed in hold no thumbnail with scans of its own.
    return jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
}

// Where the data of the scan whose header begins at `scan` begin.
qsizetype scanData(const QByteArray& jpeg, qsizetype scan)
{
    // The length behind the marker counts itself but not the marker. A scan header of length 12
    // puts the data 14 bytes after `scan`.
    return scan + 2 +
           ((static_cast<uchar>(jpeg[scan + 2]) << 8) | static_cast<uchar>(jpeg[scan + 3]));
}

qsizetype lastScanData(const QByteArray& jpeg)
{
    return scanData(jpeg, lastScan(jpeg));
}

// Where the data of the scan before the last end: at the first marker after
// them that is neither a stuffed zero nor a restart marker.
qsizetype endOfScanBeforeLast(const QByteArray& jpeg)
{
    // The search runs backwards from just before the last scan, so the file needs at least two
    // scans; the caller passes a progressive one.
    const qsizetype scan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2), lastScan(jpeg) - 1);
    // Needs no bound: the header of the last scan lies ahead and ends the search at the latest.
    for (qsizetype at = scanData(jpeg, scan);; ++at) {
        const auto next = static_cast<uchar>(jpeg[at + 1]);
        // 0xFF 0x00 is a data byte of 0xFF, and 0xD0 to 0xD7 are restart markers inside the scan.
        // Another marker, such as one for new Huffman tables, ends the data.
        if (static_cast<uchar>(jpeg[at]) == 0xFF && next != 0 && (next < 0xD0 || next > 0xD7))
            return at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, EndingEarly,
    ::testing::Values(
        EndCase{"without_end_marker", [] { return photoBytes().chopped(2); }, true},
        EndCase{"without_the_last_byte_of_its_end_marker", [] { return photoBytes().chopped(1); },
                true},
        // Zeros after a cut, as an interrupted transfer or a recovery leaves
        // them: the decoder takes them for picture data.
        EndCase{"cut_inside_its_data_padded_with_zeros",
                [] {
                    const QByteArray b = detailedBytes(false);
                    return b.left((lastScanData(b) + b.size()) / 2) + QByteArray(200000, '\0');
                },
                false},
        EndCase{"cut_one_byte_into_its_data", [] { return photoBytes().chopped(3); }, false},
        EndCase{"cut_where_its_data_begin",
                [] {
                    const QByteArray b = photoBytes();
                    return b.left(lastScanData(b));
                },
                false},
        EndCase{"progressive_without_end_marker", [] { return photoBytes(true).chopped(2); }, true},
        // The decoder stops at a scan whose refinement skips a bit.
        EndCase{"progressive_without_end_marker_and_a_broken_last_scan",
                [] {
                    QByteArray b = photoBytes(true).chopped(2);
                    b[lastScanData(b) - 1] = '\x30';
                    return b;
                },
                false},
        EndCase{"progressive_cut_one_byte_into_its_last_scan",
                [] { return photoBytes(true).chopped(3); }, false},
        EndCase{"cut_inside_its_data",
                [] {
                    const QByteArray b = detailedBytes(false);
                    return b.left((lastScanData(b) + b.size()) / 2);
                },
                false},
        EndCase{"progressive_cut_inside_its_last_scan",
                [] {
                    const QByteArray b = detailedBytes(true);
                    return b.left((lastScanData(b) + b.size()) / 2);
                },
                false},
        // The scans so far leave out the last refinement of the coefficients.
        EndCase{"progressive_cut_where_the_scan_before_its_last_ends",
                [] {
                    const QByteArray b = photoBytes(true);
                    return b.left(endOfScanBeforeLast(b));
                },
                false},
        EndCase{"progressive_cut_before_its_last_scan",
                [] {
                    const QByteArray b = photoBytes(true);
                    return b.left(lastScan(b));
                },
                false}),
    [](const auto& info) { return std::string(info.param.what); });

// A progressive file whose last scan comes again and again: the decoder goes
// through the picture's blocks once more for each. A few are shown; so many
// that only a file made to keep the decoder busy holds them are refused.
class RepeatedScan : public ::testing::TestWithParam<std::pair<int, bool>>
{
};

TEST_P(RepeatedScan, IsShownOnlyWithinWhatEncodersWrite)
{
    const auto [repeats, shown] = GetParam();
    const QByteArray jpeg = photoBytes(true);
    const QByteArray scan = jpeg.mid(lastScan(jpeg)).chopped(2);
    QByteArray repeated = jpeg.chopped(2);
    for (int i = 0; i < repeats; ++i)
        repeated += scan;
    TestFolder folder;
    folder.write("scans.jpg", repeated + QByteArray("\xFF\xD9", 2));
    folder.enter();
    EXPECT_EQ(photo::loadPicture(QStringLiteral("scans.jpg"), box).isNull(), !shown);
}

INSTANTIATE_TEST_SUITE_P(Pictures, RepeatedScan,
                         ::testing::Values(std::pair{20, true}, std::pair{1000, false}),
                         [](const auto& info) {
                             return "repeated_" + std::to_string(info.param.first) + "_times";
                         });

// `jpeg` followed by zero bytes up to `size`, as a file padded after its end.
QByteArray paddedTo(const QByteArray& jpeg, qsizetype size)
{
    // Expects `size` to be no less than the length of `jpeg`; for a smaller one the count is
    // negative and nothing is added.
    return jpeg + QByteArray(size - jpeg.size(), '\0');
}

// Headers that claim more pixels than may be decoded, in files long enough
// for their claim: refused from the header, before the decoder allocates.
struct CeilingCase
{
    const char* what;
    bool progressive;
    int width;
    int height;
};

void PrintTo(const CeilingCase& c, std::ostream* os)
{
    *os << c.what;
}

class Ceiling : public ::testing::TestWithParam<CeilingCase>
{
};

// The padding matters: a short file with a huge claim could be refused for its length, and the
// limit on pixels would go untested.
TEST_P(Ceiling, PictureBeyondItIsRefusedFromItsHeader)
{
    const CeilingCase& c = GetParam();
    // Widened before the multiplication, so that a larger case would not overflow an int.
    const qint64 pixels = qint64{c.width} * c.height;
    TestFolder folder;
    // One byte for 400 pixels: 15000 square gives 225 million pixels and a file of 562,500 bytes.
    folder.write("huge.jpg", paddedTo(withClaimedSize(photoBytes(c.progressive), c.width, c.height),
                                      pixels / 400));
    folder.enter();
    EXPECT_TRUE(photo::loadPicture(QStringLiteral("huge.jpg"), box).isNull());
}

// 12000 x 8334 is 100,008,000, just past 100 million; one row less would be 99,996,000.
INSTANTIATE_TEST_SUITE_P(
    Pictures, Ceiling,
    ::testing::Values(CeilingCase{"progressive_15000_square", true, 15000, 15000},
                      CeilingCase{"progressive_just_over_100_megapixels", true, 12000, 8334},
                      CeilingCase{"sequential_15000_square", false, 15000, 15000}),
    [](const auto& info) { return std::string(info.param.what); });

// Files that start like a JPEG and go on for gigabytes: a disk image or a
// video under a photo's name. Sparse, so they cost no disk; refused after
// reading little of them.
class HugeFile : public ::testing::TestWithParam<const char*>
{
};

TEST_P(HugeFile, IsRefusedWithoutBeingReadWhole)
{
    TestFolder folder;
    // The comparison goes through std::string because two char pointers would be compared by
    // address. The first file breaks off inside its first segment; the second is a real photo up
    // to 16 bytes into its scan.
    const QByteArray start = GetParam() == std::string("start_marker_then_nothing")
                                 ? QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10)
                                 : photoBytes().left(lastScanData(photoBytes()) + 16);
    folder.write("disk.jpg", start);
    // Grows the file to 3 GiB, and the added part reads as zeros. The shift is done in uintmax_t,
    // as 3 << 30 does not fit a 32-bit int.
    std::filesystem::resize_file(folder.path() / "disk.jpg", std::uintmax_t{3} << 30);
    folder.enter();
    // No stop is requested from this source, so the load must end by itself and report that it was
    // not stopped.
    std::stop_source never;
    int thumbnails = 0;
    photo::PictureLoadOptions options;
    options.stop = never.get_token();
    options.thumbnailReady = [&](const QImage&) { ++thumbnails; };
    const photo::StampedPicture loaded =
        photo::loadStampedPicture(QStringLiteral("disk.jpg"), box, options);
    EXPECT_TRUE(loaded.picture.isNull());
    EXPECT_FALSE(loaded.stopped);
    EXPECT_EQ(thumbnails, 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, HugeFile,
                         ::testing::Values("start_marker_then_nothing",
                                           "small_photo_whose_scan_runs_on"),
                         [](const auto& info) { return std::string(info.param); });

// The coded data that stop the reading lie beyond the longest a picture of
// its size can have: every coefficient at its greatest value and longest code.
TEST(Picture, LongestCodedDataOfAPictureAreReadWhole)
{
    const QByteArray jpeg = longestCodedGrey(1024);
    ASSERT_GT(jpeg.size(), 5 * 1024 * 1024) << "more than 5 bytes a sample";
    TestFolder folder;
    folder.write("longest.jpg", jpeg);
    folder.enter();
    EXPECT_FALSE(photo::loadPicture(QStringLiteral("longest.jpg"), box).isNull());
}

TEST(Picture, ThumbnailComesTurnedAndStretchedBeforeThePicture)
{
    QImage thumbnail = redLeftBlueRight(32, 16);
    TestFolder folder;
    // The picture is mirrored and the thumbnail is not, so after the same turn their colours are
    // opposite and neither can pass for the other.
    folder.write(
        "thumb.jpg",
        withExifThumbnail(encodeImage(QImage(redLeftBlueRight(96, 48)).mirrored(true, false)), 6,
                          encodeImage(thumbnail)));
    folder.enter();
    // Stays null if the callback is not called, and then the size check below fails.
    QImage given;
    photo::PictureLoadOptions options;
    options.thumbnailReady = [&](const QImage& t) { given = t; };
    const photo::StampedPicture loaded =
        photo::loadStampedPicture(QStringLiteral("thumb.jpg"), box, options);

    // The thumbnail turned a quarter clockwise: its red left half on top.
    ASSERT_EQ(given.size(), box);
    EXPECT_TRUE(nearColour(given.pixelColor(320, 100), Qt::red));
    EXPECT_TRUE(nearColour(given.pixelColor(320, 380), Qt::blue));
    // The picture itself, mirrored, the other way round.
    ASSERT_EQ(loaded.picture.size(), box);
    // Mirrored, the picture has blue on its left, and orientation 6 brings the left edge to the
    // top.
    EXPECT_TRUE(nearColour(loaded.picture.pixelColor(320, 100), Qt::blue));
}

// The metadata segments that cameras, phones and editors write before the
// picture, in the orders they come: each photo is shown, turned as its first
// EXIF block says, and its EXIF thumbnail comes first where it has one.
namespace layouts {

const QByteArray startOfImage("\xFF\xD8", 2);

QByteArray exifTurn(int orientation)
{
    // The helper adds its segment to a file that is nothing but a start marker; dropping those two
    // bytes leaves the segment alone.
    return withOrientation(startOfImage, orientation).mid(2);
}

QByteArray exifThumbnail(int orientation)
{
    return withExifThumbnail(startOfImage, orientation, encodeImage(redLeftBlueRight(16, 8)))
        .mid(2);
}

QByteArray xmp()
{
    // The identifier is 28 characters and a closing zero; the length of 29 keeps that zero.
    return segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) +
                             "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                             "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                             "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/' "
                             "dc:format='image/jpeg'/></rdf:RDF></x:xmpmeta>");
}

// Photoshop's IPTC block: one 8BIM resource holding a record version and a
// city.
QByteArray photoshopIptc()
{
    // Two datasets, 7 and 10 bytes long: a tag byte, record, number, two bytes of length, then the
    // value. The city's length is 5, for Tokyo.
    const QByteArray iptc("\x1C\x02\x00\x00\x02\x00\x04\x1C\x02\x5A\x00\x05Tokyo", 17);
    // The 26 bytes are the signature with its zero (14) and the resource's header (12), which ends
    // in the size 0x11, or 17. Resources are padded to an even length, hence the zero at the end.
    return segment(0xED, QByteArray("Photoshop 3.0\0"
                                    "8BIM\x04\x04\0\0\0\0\0\x11",
                                    26) +
                             iptc + QByteArray(1, '\0'));
}

QByteArray iccProfile()
{
    // Numbered as chunk 1 of 1. The 128 bytes are filler and no real profile, yet the photo must
    // still be shown.
    return segment(0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + QByteArray(128, '\x11'));
}

QByteArray multiPictureIndex()
{
    // A big-endian TIFF header whose directory, at offset 8, has no entries. The segment shares
    // the marker 0xE2 with the ICC profile, so only the payload's first bytes tell them apart.
    return segment(0xE2, QByteArray("MPF\0MM\0*\0\0\0\x08\0\0\0\0\0\0", 18));
}

} // namespace layouts

struct LayoutCase
{
    const char* what;
    // Unlike the cases above, these bytes are made when the table is built, not in the test.
    std::vector<QByteArray> segments; // after SOI, in this order
    bool turned;                      // a quarter clockwise
    bool thumbnail;
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.what;
}

class MetadataLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(MetadataLayout, PhotoIsShownTurnedAsItsExifSays)
{
    const LayoutCase& c = GetParam();
    QByteArray bytes = photoBytes();
    // The segments go directly behind the start marker, ahead of whatever the encoder wrote there
    // itself.
    QByteArray head = bytes.left(2);
    for (const QByteArray& segment : c.segments)
        head += segment;
    TestFolder folder;
    folder.write("layout.jpg", head + bytes.mid(2));
    folder.enter();
    int thumbnails = 0;
    photo::PictureLoadOptions options;
    options.thumbnailReady = [&](const QImage&) { ++thumbnails; };
    const QImage shown =
        photo::loadStampedPicture(QStringLiteral("layout.jpg"), box, options).picture;
    ASSERT_EQ(shown.size(), box);
    if (c.turned) {
        EXPECT_TRUE(nearColour(shown.pixelColor(top), Qt::red));
        EXPECT_TRUE(nearColour(shown.pixelColor(bottom), Qt::blue));
    } else {
        EXPECT_TRUE(nearColour(shown.pixelColor(left), Qt::red));
        EXPECT_TRUE(nearColour(shown.pixelColor(right), Qt::blue));
    }
    // Checked in both directions: a thumbnail must be given once, and a photo without one must not
    // cause a call.
    EXPECT_EQ(thumbnails, c.thumbnail ? 1 : 0);
}

// With two blocks, the second asks for a half turn. Had it counted, red would be on the right
// instead of on top.
INSTANTIATE_TEST_SUITE_P(
    Pictures, MetadataLayout,
    ::testing::Values(
        LayoutCase{
            "exif_thumbnail_then_xmp", {layouts::exifThumbnail(1), layouts::xmp()}, false, true},
        LayoutCase{"exif_turn_then_xmp", {layouts::exifTurn(6), layouts::xmp()}, true, false},
        LayoutCase{"xmp_then_exif_turn", {layouts::xmp(), layouts::exifTurn(6)}, true, false},
        LayoutCase{
            "xmp_then_exif_thumbnail", {layouts::xmp(), layouts::exifThumbnail(6)}, true, true},
        LayoutCase{"two_exif_blocks_the_first_counts",
                   {layouts::exifTurn(6), layouts::exifTurn(3)},
                   true,
                   false},
        LayoutCase{"photoshop_iptc_before_exif",
                   {layouts::photoshopIptc(), layouts::exifThumbnail(6), layouts::xmp()},
                   true,
                   true},
        LayoutCase{"photoshop_iptc_after_exif",
                   {layouts::exifThumbnail(6), layouts::photoshopIptc(), layouts::xmp()},
                   true,
                   true},
        LayoutCase{"icc_profile_between_exif_and_xmp",
                   {layouts::exifTurn(6), layouts::iccProfile(), layouts::xmp()},
                   true,
                   false},
        LayoutCase{"multi_picture_index_between_exif_and_xmp",
                   {layouts::exifThumbnail(1), layouts::multiPictureIndex(), layouts::xmp()},
                   false,
                   true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Picture, StopEndsTheLoadWithoutAPicture)
{
    TestFolder folder;
    folder.write("thumb.jpg", withExifThumbnail(photoBytes(true), 1, photoBytes()));
    folder.enter();
    std::stop_source stop;
    photo::PictureLoadOptions options;
    options.stop = stop.get_token();
    // Asking for the stop from the callback places it between the thumbnail and the finished
    // picture, with no dependence on timing.
    options.thumbnailReady = [&](const QImage&) { stop.request_stop(); };
    const photo::StampedPicture loaded =
        photo::loadStampedPicture(QStringLiteral("thumb.jpg"), box, options);
    EXPECT_TRUE(loaded.stopped);
    EXPECT_TRUE(loaded.picture.isNull());
}

TEST(DecodeMemory, LargeDecodeWaitsUntilTheOthersLeaveRoomAndAStopEndsTheWait)
{
    photo::DecodeMemory memory(100);
    // An empty token cannot be stopped. The reservation lasts as long as `first` holds it.
    auto first = memory.reserve(80, {});
    ASSERT_TRUE(first);
    // 80 + 20 just reaches the limit of 100. The result is a temporary, so its share is free again
    // after this line.
    EXPECT_TRUE(memory.reserve(20, {})) << "what fits beside it goes ahead";

    std::stop_source stop;
    // 80 + 30 is over the limit, so this call blocks. The async policy gives it a thread of its
    // own; a deferred call would not start until get().
    auto waiting = std::async(std::launch::async,
                              [&] { return memory.reserve(30, stop.get_token()).has_value(); });
    // A timeout means that the call is still waiting and has neither gone ahead nor given up.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    stop.request_stop();
    EXPECT_FALSE(waiting.get());

    // Whether this call starts before or after the reset below, it must succeed: it waits for the
    // room or finds it.
    auto later = std::async(std::launch::async, [&] { return memory.reserve(30, {}).has_value(); });
    first.reset();
    EXPECT_TRUE(later.get());
    // By now no reservation is left, as get() has waited for the other thread. Without this rule a
    // decode larger than the limit would wait for good.
    EXPECT_TRUE(memory.reserve(500, {})) << "a decode alone always goes ahead";
}

TEST(Picture, MissingFileAndFolderGiveNoPicture)
{
    TestFolder folder;
    // A folder under a photo's name exists but has no bytes to read, unlike the missing file.
    std::filesystem::create_directory(folder.path() / "folder.jpg");
    folder.enter();
    EXPECT_TRUE(photo::loadPicture(QStringLiteral("missing.jpg"), box).isNull());
    EXPECT_TRUE(photo::loadPicture(QStringLiteral("folder.jpg"), box).isNull());
}

} // namespace
