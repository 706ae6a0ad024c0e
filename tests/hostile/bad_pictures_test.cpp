// Files named .jpg that are no good picture, or an unusual one: each is
// shown or refused with its message, copied byte for byte (an EXIF block
// that cannot be followed left out, for it may hide a position), written to
// the page and renamed, and the photos around it go on working.

#include "hostile_support.h"
#include "support/case_name.h"
#include "support/cp932.h"
#include "support/jpeg_bytes.h"
#include "support/libjpeg_writer.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

using hostile::Shown;

// Runs a table of odd photo files through one parameterised test that shows, comments, exports and
// renames them between two ordinary photos. The helpers derive the odd bytes from a few small
// pictures by cutting them, inserting an EXIF segment or changing the size they claim. Each case
// states whether a picture must appear, and some add where the red quarter must lie or that the
// copy must lose its EXIF. The test takes a snapshot of the folder first, exports under the old
// names and renames last, because the later comparisons build on that snapshot.
enum class Expect
{
    Picture,
    Refused,
    Either, // a decoder may show what it has or give up; both are fine
};

// The place of the red quarter once the picture is shown. quarters() paints it at the top left, so
// an ignored orientation leaves it there. Orientation 6 turns the picture a quarter clockwise and
// brings it to the top right; orientation 5 mirrors along the diagonal and keeps it at the top
// left.
enum class Corner
{
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

struct PictureCase
{
    const char* what;
    // Called in the test body, so a picture is encoded when its case runs and not while the table
    // is built.
    std::function<QByteArray()> make;
    Expect expect;
    std::optional<Corner> red = std::nullopt; // where the red quarter must appear
    bool exifLeftOut = false;                 // the copy is camera(), the photo without its EXIF
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of the object's bytes.
void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << c.what;
}

// The ordinary photo that most damaged files start from. It is encoded once, so offsets measured
// in one call fit the bytes from another, and a copy without its EXIF can be compared with it byte
// for byte.
QByteArray camera()
{
    static const QByteArray bytes = encodeImage(hostile::noisyPicture(320, 240, 7), "JPEG");
    return bytes;
}

// The first bytes of camera(), as an interrupted transfer leaves them.
QByteArray cut(qsizetype size)
{
    return camera().left(size);
}

// The offset of the first scan (after SOS and its header).
qsizetype scanStart()
{
    // The 14 is two marker bytes and a 12-byte header, the length for three components: 2 for the
    // length, 1 for the count, 3 times 2 for the components and 3 for the spectral settings. A
    // picture with another number of components would need another figure.
    const QByteArray& bytes = camera();
    return bytes.indexOf(QByteArray("\xFF\xDA", 2)) + 14;
}

// Red top-left quarter, blue elsewhere: shows how the picture was turned.
QByteArray quarters(const QByteArray& exif)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    const QByteArray jpeg = encodeImage(image, "JPEG");
    // The segment goes in as APP1 right after the start marker. An empty argument means no EXIF
    // segment at all, not an empty one.
    return exif.isEmpty() ? jpeg : afterStart(jpeg, segment(0xE1, exif));
}

// The offset of the last restart marker.
qsizetype lastRestart(const QByteArray& jpeg)
{
    // Starts two bytes before the end so that at + 1 stays inside the array. Scan data follows an
    // FF byte of its own with 00, so FF followed by D0 to D7 is a restart marker there.
    for (qsizetype at = jpeg.size() - 2; at > 0; --at)
        if (static_cast<uchar>(jpeg[at]) == 0xFF && static_cast<uchar>(jpeg[at + 1]) >= 0xD0 &&
            static_cast<uchar>(jpeg[at + 1]) <= 0xD7)
            return at;
    throw std::logic_error("no restart marker");
}

// Some cases call this twice, once to find a marker and once to cut, so it must give the same
// bytes each time.
QByteArray withRestarts()
{
    return libjpegEncode(hostile::gradientSamples(120, 90), 85, LibjpegLayout::RestartEveryRow);
}

// Every component has a scan header of its own here, so a cut at the last one removes a whole
// component and leaves the scans before it complete.
QByteArray scanPerComponent()
{
    return libjpegEncode(hostile::gradientSamples(120, 90), 85, LibjpegLayout::ScanPerComponent);
}

// Puts the payload on camera() and changes nothing else. When the export drops the segment, the
// copy must therefore equal camera() exactly, which is what exifLeftOut tests.
QByteArray brokenExif(const QByteArray& payload)
{
    return afterStart(camera(), segment(0xE1, payload));
}

// The limits leave room for what JPEG coding and scaling do to pure red. The blue of the other
// quarters fails both.
bool isRed(QRgb c)
{
    return qRed(c) > 180 && qBlue(c) < 90;
}

// Looks at the centre of each quarter, far from the edges where the colours blend. For a 64x48
// image the points are (16,12), (48,12), (16,36) and (48,36). No red quarter gives nullopt, and so
// does more than one, so neither can match an expected corner.
std::optional<Corner> redCorner(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    const std::array<std::pair<Corner, QPoint>, 4> centres{{
        {Corner::TopLeft, {w / 4, h / 4}},
        {Corner::TopRight, {3 * w / 4, h / 4}},
        {Corner::BottomLeft, {w / 4, 3 * h / 4}},
        {Corner::BottomRight, {3 * w / 4, 3 * h / 4}},
    }};
    std::optional<Corner> found;
    for (const auto& [corner, point] : centres) {
        if (!isRed(image.pixel(point)))
            continue;
        if (found)
            return std::nullopt; // more than one red quarter
        found = corner;
    }
    return found;
}

// Holds no state: each run makes its own folder and session in the test body.
class BadPicture : public ::testing::TestWithParam<PictureCase>
{
};

TEST_P(BadPicture, IsShownOrRefusedCopiedWrittenAndRenamedWhileOthersWork)
{
    const PictureCase& c = GetParam();
    TestFolder work;
    // The times are a minute apart and the names, compared without case, sort the same way, so the
    // odd photo lies in the middle. Plain byte order of the names would put the capital O first.
    const std::time_t t0 = localTime(2004, 5, 16, 9, 0, 0);
    work.writeJpeg("a_first.jpg", t0);
    work.write("Odd.JPG", c.make(), t0 + 60);
    work.writeJpeg("z_last.jpg", t0 + 120);
    // Taken before the program opens the folder, so that any change it makes to the photos shows
    // up in the comparisons below.
    const hostile::Snapshot before = hostile::snapshot(work.path());

    hostile::Session session(work.qpath() + QStringLiteral("/a_first.jpg"));
    // The odd file counts as a photo whether or not it can be decoded. The steps below move
    // between exactly three.
    ASSERT_EQ(session.album.count(), 3);
    EXPECT_EQ(session.shown(), Shown::Picture) << "the first photo";

    session.ui->nextButton->click();
    ASSERT_EQ(session.ui->fileNameLabel->text(), QStringLiteral("Odd.JPG"));
    // Kept for the rest of the test. Where the case allows either outcome, the later visits must
    // still repeat this one.
    const Shown odd = session.shown();
    switch (c.expect) {
    case Expect::Picture:
        EXPECT_EQ(odd, Shown::Picture) << hostile::toString(odd);
        break;
    case Expect::Refused:
        EXPECT_EQ(odd, Shown::Refused) << hostile::toString(odd);
        break;
    case Expect::Either:
        // Even with both outcomes allowed, showing neither a picture nor a refusal is a failure.
        EXPECT_NE(odd, Shown::Neither);
        break;
    }
    if (c.red) {
        EXPECT_EQ(redCorner(hostile::shownPicture(*session.ui)), c.red);
    }

    // A comment typed on the odd photo stays with it.
    session.ui->commentEdit->setPlainText(QStringLiteral("奇妙"));
    // Leaving the photo and coming back makes the program show it a second time, and shows whether
    // the odd file disturbs its neighbour or loses its comment.
    session.ui->nextButton->click();
    EXPECT_EQ(session.shown(), Shown::Picture) << "the photo after it";
    session.ui->previousButton->click();
    EXPECT_EQ(session.shown(), odd) << "the same file shows the same way again";
    EXPECT_EQ(session.ui->commentEdit->toPlainText(), QStringLiteral("奇妙"));
    session.ui->firstAction->trigger();
    EXPECT_EQ(session.shown(), Shown::Picture) << "the photo before it";

    session.exportAlbum();
    const auto messages = session.newMessages();
    // An assertion that stops the test, because back() on an empty vector is undefined.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages.back().text, work.qpath() + QStringLiteral("の下にshowcase を作成しました"));
    for (const char* name : {"a_first.jpg", "Odd.JPG", "z_last.jpg"}) {
        // The copies are compared with the files in the work folder, except for the odd photo of a
        // case with exifLeftOut, which must equal camera(). The string_view makes the comparison
        // one of text; two const char pointers would be compared by address.
        EXPECT_EQ(hostile::readBytes(work.path() / "showcase" / name),
                  c.exifLeftOut && name == std::string_view("Odd.JPG")
                      ? camera()
                      : hostile::readBytes(work.path() / name))
            << name;
        // The copy keeps the photo's modification time, also when its EXIF was left out and its
        // bytes differ.
        EXPECT_EQ(hostile::mtimeNs(work.path() / "showcase" / name),
                  hostile::mtimeNs(work.path() / name))
            << name;
    }
    const QByteArray page = hostile::readBytes(work.path() / "showcase/index.html");
    // A refused photo still gets its place on the page, in album order.
    EXPECT_EQ(hostile::imageTargets(page),
              (std::vector<std::string>{"a_first.jpg", "Odd.JPG", "z_last.jpg"}));
    // The comment typed before the export must stand on a line of its own, with its break tag and
    // CR LF.
    EXPECT_TRUE(textFromCp932(page).contains(QStringLiteral("\r\n奇妙<BR>\r\n")));
    EXPECT_EQ(hostile::snapshot(work.path()), before) << "the export changed a photo";

    session.ui->lowerCaseButton->click();
    // The export's messages were taken above, so the renaming must add exactly this one.
    ASSERT_EQ(session.newMessages(), (std::vector<ScriptedDialogs::Message>{
                                         {QStringLiteral("画像ファイル名を小文字にしました"),
                                          QStringLiteral("メッセージ")}}));
    // The expected folder is the first snapshot with one entry moved to its new key. The other two
    // names are in lower case already, so their entries must stay as they were.
    hostile::Snapshot renamed = before;
    renamed["odd.jpg"] = renamed.at("Odd.JPG");
    renamed.erase("Odd.JPG");
    EXPECT_EQ(hostile::snapshot(work.path()), renamed);

    // Reaches the odd photo from the other side this time, under its new name.
    session.ui->lastAction->trigger();
    EXPECT_EQ(session.shown(), Shown::Picture) << "the last photo";
    session.ui->previousButton->click();
    EXPECT_EQ(session.ui->fileNameLabel->text(), QStringLiteral("odd.jpg"));
    EXPECT_EQ(session.shown(), odd) << "the renamed file shows as before";
}

// The size is passed separately because the TIFF bytes contain zeros: taken as a C string,
// "MM\0\x2A" would end after "MM".
QByteArray exifHeader(const char* tiff, int size)
{
    return exifPayload(QByteArray(tiff, size));
}

// The cases run from truncated files through random bytes, other formats, false sizes and rarer
// JPEG layouts to damaged EXIF and the eight orientations. Among the cut files, a missing end
// marker alone must still give a picture, while any missing scan data must lead to a refusal.
INSTANTIATE_TEST_SUITE_P(
    Corpus, BadPicture,
    ::testing::Values(
        PictureCase{"zero bytes", [] { return QByteArray(); }, Expect::Refused},
        PictureCase{"only the start marker", [] { return cut(2); }, Expect::Refused},
        PictureCase{"cut inside the header", [] { return cut(100); }, Expect::Refused},
        PictureCase{"cut where the scan begins", [] { return cut(scanStart()); }, Expect::Refused},
        PictureCase{"cut in the middle of the scan",
                    [] { return cut(scanStart() + (camera().size() - scanStart()) / 2); },
                    Expect::Refused},
        PictureCase{"cut one byte before the end marker", [] { return cut(camera().size() - 3); },
                    Expect::Refused},
        // Some cameras and transfers drop the end marker of a whole picture.
        PictureCase{"no end marker", [] { return cut(camera().size() - 2); }, Expect::Picture},
        PictureCase{
            "progressive, no end marker",
            [] { return encodeImage(hostile::noisyPicture(320, 240, 9), "JPEG", true).chopped(2); },
            Expect::Picture},
        PictureCase{"restart markers, no end marker", [] { return withRestarts().chopped(2); },
                    Expect::Picture},
        PictureCase{"restart markers, cut before the last one",
                    [] { return withRestarts().left(lastRestart(withRestarts())); },
                    Expect::Refused},
        PictureCase{"restart markers, cut after the last one",
                    [] { return withRestarts().left(lastRestart(withRestarts()) + 2); },
                    Expect::Refused},
        PictureCase{"one scan for each component, no end marker",
                    [] { return scanPerComponent().chopped(2); }, Expect::Picture},
        PictureCase{"one scan for each component, cut before the last scan",
                    [] {
                        // The last scan header opens the last component's data. Cutting in front
                        // of it leaves a file whose remaining scans are whole but which lacks one
                        // component.
                        const QByteArray b = scanPerComponent();
                        return b.left(b.lastIndexOf(QByteArray("\xFF\xDA", 2)));
                    },
                    Expect::Refused},
        PictureCase{"random bytes", [] { return hostile::randomBytes(5000, 3); }, Expect::Refused},
        PictureCase{"random bytes after a start marker",
                    [] { return QByteArray("\xFF\xD8\xFF", 3) + hostile::randomBytes(5000, 4); },
                    Expect::Refused},
        PictureCase{"a PNG", [] { return encodeImage(hostile::noisyPicture(80, 60, 5), "PNG"); },
                    Expect::Refused},
        PictureCase{"a PNG that claims 30000x30000",
                    [] {
                        // The data remain those of 80x60 pixels while the header promises 900
                        // million.
                        return hostile::pngWithSize(
                            encodeImage(hostile::noisyPicture(80, 60, 5), "PNG"), 30000, 30000);
                    },
                    Expect::Either},
        PictureCase{"claims 65500x65500", [] { return withFrameSize(camera(), 65500, 65500); },
                    Expect::Refused},
        PictureCase{"claims 39000x39000", [] { return withFrameSize(camera(), 39000, 39000); },
                    Expect::Either},
        PictureCase{"progressive",
                    [] { return encodeImage(hostile::noisyPicture(320, 240, 9), "JPEG", true); },
                    Expect::Picture},
        PictureCase{"progressive, claims 30000x30000",
                    [] {
                        // A progressive picture is refined scan by scan, so a decoder has to keep
                        // the coefficients of the whole frame. At two bytes each, 30000x30000
                        // needs 1.8 GB for one full-size component.
                        return withFrameSize(
                            encodeImage(hostile::noisyPicture(320, 240, 9), "JPEG", true), 30000,
                            30000);
                    },
                    Expect::Refused},
        PictureCase{"CMYK", [] { return libjpegEncode(hostile::gradientSamples(120, 90, 4), 85); },
                    Expect::Picture},
        // A few hundred bytes for 6 megapixels: arithmetic coding spends far
        // less than a bit on a block of one colour.
        PictureCase{"arithmetic-coded, one colour",
                    [] {
                        return libjpegEncode(hostile::flatSamples(3000, 2000), 85,
                                             LibjpegLayout::Arithmetic);
                    },
                    Expect::Picture},
        PictureCase{"one scan for each component",
                    [] {
                        return libjpegEncode(hostile::gradientSamples(120, 90), 85,
                                             LibjpegLayout::ScanPerComponent);
                    },
                    Expect::Picture},
        PictureCase{"one scan for each component, claims 30000x30000",
                    [] {
                        // Components that arrive one after another also have to be held for the
                        // whole frame before pixels can be made, so the false size costs as much
                        // here as in a progressive file.
                        return withFrameSize(libjpegEncode(hostile::gradientSamples(120, 90), 85,
                                                           LibjpegLayout::ScanPerComponent),
                                             30000, 30000);
                    },
                    Expect::Refused},
        PictureCase{"EXIF cut short", [] { return brokenExif(exifHeader("MM\0", 3)); },
                    Expect::Picture, std::nullopt, true},
        PictureCase{"EXIF with an unknown byte order",
                    [] { return brokenExif(exifHeader("XX\0\x2A\0\0\0\x08", 8)); }, Expect::Picture,
                    std::nullopt, true},
        PictureCase{"EXIF whose directory lies beyond its end",
                    [] { return brokenExif(exifHeader("MM\0\x2A\x7F\xFF\xFF\xF0", 8)); },
                    Expect::Picture, std::nullopt, true},
        PictureCase{"EXIF that claims 65535 entries",
                    [] {
                        QByteArray exif = exifPayload(orientationTiff(6));
                        // Six bytes of "Exif" header and eight of TIFF header come first, so bytes
                        // 14 and 15 are the directory's entry count. FF FF makes it 65535, far
                        // more than the block has room for.
                        exif[14] = '\xFF';
                        exif[15] = '\xFF';
                        return brokenExif(exif);
                    },
                    Expect::Picture, std::nullopt, true},
        PictureCase{"EXIF orientation with a huge count and offset",
                    [] {
                        QByteArray exif = exifPayload(orientationTiff(6));
                        // The first entry starts at byte 16 with its two-byte tag, which stays.
                        // From byte 18 the new bytes are the type 3 (SHORT), the count 0xFFFFFFFF
                        // and the first half of the value field. The directory itself can still be
                        // followed, so the copy is expected to keep this EXIF block.
                        exif.replace(18, 8, QByteArray("\0\x03\xFF\xFF\xFF\xFF\xFF\xFF", 8));
                        return brokenExif(exif);
                    },
                    Expect::Picture},
        PictureCase{"EXIF orientation 0", [] { return quarters(exifPayload(orientationTiff(0))); },
                    Expect::Picture, Corner::TopLeft},
        PictureCase{"EXIF orientation 9", [] { return quarters(exifPayload(orientationTiff(9))); },
                    Expect::Picture, Corner::TopLeft},
        PictureCase{"no EXIF", [] { return quarters({}); }, Expect::Picture, Corner::TopLeft},
        PictureCase{"orientation 1", [] { return quarters(exifPayload(orientationTiff(1))); },
                    Expect::Picture, Corner::TopLeft},
        PictureCase{"orientation 2", [] { return quarters(exifPayload(orientationTiff(2))); },
                    Expect::Picture, Corner::TopRight},
        PictureCase{"orientation 3", [] { return quarters(exifPayload(orientationTiff(3))); },
                    Expect::Picture, Corner::BottomRight},
        PictureCase{"orientation 4", [] { return quarters(exifPayload(orientationTiff(4))); },
                    Expect::Picture, Corner::BottomLeft},
        PictureCase{"orientation 5", [] { return quarters(exifPayload(orientationTiff(5))); },
                    Expect::Picture, Corner::TopLeft},
        PictureCase{"orientation 6", [] { return quarters(exifPayload(orientationTiff(6))); },
                    Expect::Picture, Corner::TopRight},
        PictureCase{"orientation 7", [] { return quarters(exifPayload(orientationTiff(7))); },
                    Expect::Picture, Corner::BottomRight},
        PictureCase{"orientation 8", [] { return quarters(exifPayload(orientationTiff(8))); },
                    Expect::Picture, Corner::BottomLeft}),
    CaseName());

} // namespace
