// Loading a photo for the image box: the EXIF turn, the stretch, large
// photos, and the files that cannot be shown. The turned photo in the window
// itself is tested in tests/window/picture_test.cpp.

#include "platform/picture.h"
#include "support/test_folder.h"
#include "support/test_pictures.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

// Every picture that loads must come out at exactly this size, also after a turn that swaps width
// and height. The sample points below are chosen for it.
const QSize box(640, 480);

// The picture's header claims another size; the data stay as they were.
QByteArray withClaimedSize(QByteArray jpeg, int width, int height)
{
    // Starts behind the two-byte start marker and goes from segment to segment. The bound keeps i
    // + 8, the last byte written below, inside the data.
    for (qsizetype i = 2; i + 9 < jpeg.size();) {
        const auto marker = static_cast<uchar>(jpeg[i + 1]);
        const int length = (static_cast<uchar>(jpeg[i + 2]) << 8) | static_cast<uchar>(jpeg[i + 3]);
        // C0 is the frame header of a baseline JPEG, C2 that of a progressive one.
        if (marker == 0xC0 || marker == 0xC2) {
            // Height comes before width, each as two bytes with the high one first: 39000 is
            // stored as 0x98 0x58. Sizes above 65535 do not fit.
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
        // The length counts its own two bytes but not the two of the marker.
        i += 2 + length;
    }
    // Throwing fails the test, where returning the bytes unchanged would try a picture that claims
    // nothing false.
    throw std::runtime_error("no frame header");
}

struct TurnCase
{
    int orientation;
    QPoint first;
    QColor firstColour;
    QPoint second;
    QColor secondColour;
};

void PrintTo(const TurnCase& c, std::ostream* os)
{
    *os << "orientation " << c.orientation;
}

class ExifTurn : public ::testing::TestWithParam<TurnCase>
{
};

// Stretching first and turning afterwards would give 480 by 640 for orientations 5 to 8, so the
// size check catches the wrong order. It must also pass before the pixels are read.
TEST_P(ExifTurn, TurnsThePictureBeforeTheStretch)
{
    TestFolder folder;
    folder.write("turned.jpg",
                 withOrientation(encodeImage(redLeftBlueRight()), GetParam().orientation));
    folder.enter();

    const QImage shown = platform::loadPicture(QStringLiteral("turned.jpg"), box);
    ASSERT_EQ(shown.size(), box);
    // JPEG is lossy, so colours are compared with a tolerance.
    EXPECT_TRUE(nearColour(shown.pixelColor(GetParam().first), GetParam().firstColour));
    EXPECT_TRUE(nearColour(shown.pixelColor(GetParam().second), GetParam().secondColour));
}

// The colours meet at x = 320 or, after a quarter turn, at y = 240. The points lie 200 and 140
// pixels from that edge, beyond the blur that compression and scaling leave there.
const QPoint left(120, 240), right(520, 240), top(320, 100), bottom(320, 380);

// With one half red and the other blue, 2 and 3 look alike, as do 5 and 6, and 7 and 8.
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

TEST(Picture, LargeCameraPhotoLoads)
{
    // Qt's default allocation limit refuses the full decode of this size.
    QImage photo(8000, 6000, QImage::Format_RGB32);
    // At four bytes a pixel this is 192 million bytes. One even colour makes any sample point
    // valid.
    photo.fill(QColor(200, 120, 40));
    TestFolder folder;
    folder.write("large.jpg", encodeImage(photo));
    // Frees the source pixels, so that they do not stay in memory beside the decode.
    photo = QImage();
    folder.enter();

    const QImage shown = platform::loadPicture(QStringLiteral("large.jpg"), box);
    ASSERT_EQ(shown.size(), box);
    EXPECT_TRUE(nearColour(shown.pixelColor(320, 240), QColor(200, 120, 40)));
}

TEST(Picture, ProgressivePhotoLoads)
{
    TestFolder folder;
    folder.write("progressive.jpg", encodeImage(redLeftBlueRight(), "JPEG", true));
    folder.enter();
    const QImage shown = platform::loadPicture(QStringLiteral("progressive.jpg"), box);
    ASSERT_EQ(shown.size(), box);
    EXPECT_TRUE(nearColour(shown.pixelColor(left), Qt::red));
}

// Files that give no picture. The claimed sizes would otherwise take seconds
// and gigabytes to paint grey.
struct UnloadableCase
{
    // Also serves as the test's name, so it may hold only letters, digits and underscores, and
    // must be unique.
    const char* what;
    // A function, so the picture is encoded when its case runs and not while the table is built.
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
    // Failure is reported as a null image; an exception would fail the test too.
    EXPECT_TRUE(platform::loadPicture(QStringLiteral("bad.jpg"), box).isNull());
}

// The same picture loads in the tests above, so a refusal here comes from the damage done to it.
QByteArray photoBytes(bool progressive = false)
{
    return encodeImage(redLeftBlueRight(), "JPEG", progressive);
}

// A claim of 39000 square means about 1.5 billion pixels, 6 GB at four bytes each. With 65000
// square it is 4.2 billion pixels, more than a signed 32-bit count can hold. Chopping two bytes
// takes off just the end marker, with the image data still whole.
INSTANTIATE_TEST_SUITE_P(
    Pictures, Unloadable,
    ::testing::Values(UnloadableCase{"empty", [] { return QByteArray(); }},
                      UnloadableCase{"text", [] { return QByteArray("Hello, not a photo\n"); }},
                      UnloadableCase{"cut_in_half",
                                     [] {
                                         const QByteArray b = photoBytes();
                                         return b.left(b.size() / 2);
                                     }},
                      UnloadableCase{"end_marker_missing", [] { return photoBytes().chopped(2); }},
                      UnloadableCase{"progressive_cut_short",
                                     [] {
                                         // A progressive file stores the picture in several
                                         // passes, so the first two thirds may already cover the
                                         // whole area coarsely. That must still count as no
                                         // picture.
                                         const QByteArray b = photoBytes(true);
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

TEST(Picture, MissingFileAndFolderGiveNoPicture)
{
    TestFolder folder;
    // A folder with a photo's name exists but cannot be read as a file, unlike the missing name,
    // which is not there at all.
    std::filesystem::create_directory(folder.path() / "folder.jpg");
    folder.enter();
    EXPECT_TRUE(platform::loadPicture(QStringLiteral("missing.jpg"), box).isNull());
    EXPECT_TRUE(platform::loadPicture(QStringLiteral("folder.jpg"), box).isNull());
}

} // namespace
