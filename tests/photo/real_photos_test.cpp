// The public test photos that Debian's sources of exiftool, exiv2 and libjpeg-turbo carry: real
// cameras' files, Photoshop's, files that once crashed a metadata reader, 12-bit and
// arithmetic-coded pictures. Each is shown exactly when libjpeg's own djpeg decodes it, and is
// copied without a tag of the place it was taken at, its picture data as they were, the photo
// itself untouched. ctest fetches the photos first (scripts/fetch-test-photos.sh) and names
// their folder in MIRAMIDO_TEST_PHOTOS.

#include "photo/photo_location.h"
#include "photo/picture.h"
#include "platform/export_folder.h"
#include "platform/native_names.h"
#include "support/test_folder.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <exception>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <jpeglib.h>
#include <lcms2.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Whether the program shows the photo in its picture box.
bool shown(const QString& path)
{
    return !photo::loadStampedPicture(path, QSize(640, 480)).picture.isNull();
}

// What the segments before the first scan tell, followed by their lengths from SOI on, as a
// decoder reads them.
struct Head
{
    std::optional<qsizetype> firstScan; // where the first SOS marker starts
    qint64 pixels = 0;
    bool wholePictureBuffer = false; // progressive, or its colours in scans of their own
};

int bigEndian16(const QByteArray& bytes, qsizetype at)
{
    return (static_cast<uchar>(bytes[at]) << 8) | static_cast<uchar>(bytes[at + 1]);
}

Head readHead(const QByteArray& jpeg)
{
    Head head;
    if (!jpeg.startsWith("\xFF\xD8"))
        return head;
    int frameComponents = 0;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && static_cast<uchar>(jpeg[at]) == 0xFF) {
        const auto marker = static_cast<uchar>(jpeg[at + 1]);
        if (marker == 0xFF) { // a fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            at += 2;
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9)
            return head;
        const int length = bigEndian16(jpeg, at + 2);
        if (length < 2 || at + 2 + length > jpeg.size())
            return head;
        if (marker == 0xDA) {
            head.firstScan = at;
            head.wholePictureBuffer =
                head.wholePictureBuffer ||
                (length > 2 && static_cast<uchar>(jpeg[at + 4]) < frameComponents);
            return head;
        }
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && length >= 8) {
            head.pixels = qint64{bigEndian16(jpeg, at + 5)} * bigEndian16(jpeg, at + 7);
            frameComponents = static_cast<uchar>(jpeg[at + 9]);
            head.wholePictureBuffer = (marker & 0x03) == 0x02; // SOF2, SOF6, SOF10, SOF14
        }
        at += 2 + length;
    }
    return head;
}

bool overPixelCeiling(const Head& head)
{
    return head.pixels >
           (head.wholePictureBuffer ? photo::maxProgressivePixels : photo::maxSequentialPixels);
}

// What djpeg made of a file: its exit status (0 decoded, 1 refused, 2 decoded with a warning;
// nothing when it crashed or hung) and what it complained of.
struct DjpegAnswer
{
    std::optional<int> status;
    std::string complaint;
};

DjpegAnswer runDjpeg(const QString& path)
{
    QProcess djpeg;
    djpeg.setStandardOutputFile(QProcess::nullDevice());
    djpeg.start(QStringLiteral("djpeg"),
                {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), path});
    const bool finished = djpeg.waitForFinished(60'000);
    DjpegAnswer answer;
    answer.complaint = QString::fromLocal8Bit(djpeg.readAllStandardError())
                           .split('\n', Qt::SkipEmptyParts)
                           .join(QStringLiteral("; "))
                           .toStdString();
    if (finished && djpeg.exitStatus() == QProcess::NormalExit)
        answer.status = djpeg.exitCode();
    else
        answer.complaint += " (" + djpeg.errorString().toStdString() + ")";
    return answer;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray hashOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The tags of a place that exiftool finds in each file of `folder`, by file name, in the
// pictures that a multi-picture file carries after its first too: the EXIF GPS block's (group
// "GPS"), the XMP's GPS properties, the IPTC's and the XMP's names of the place. Composite tags,
// made from those, are not asked for.
std::map<QString, QStringList> placeTags(const QString& folder)
{
    QProcess exiftool;
    exiftool.setStandardErrorFile(QProcess::nullDevice());
    QStringList arguments{"-q", "-q", "-j", "-a", "-ee", "-G3:1", "-gps:all", "-xmp:gps*"};
    arguments << "-IPTC:City"
              << "-IPTC:Sub-location"
              << "-IPTC:Province-State"
              << "-IPTC:Country*"
              << "-IPTC:ContentLocation*"
              << "-XMP-photoshop:City"
              << "-XMP-photoshop:State"
              << "-XMP-photoshop:Country"
              << "-XMP-iptcCore:Location"
              << "-XMP-iptcCore:CountryCode"
              << "-XMP-iptcExt:all" << folder;
    exiftool.start(QStringLiteral("exiftool"), arguments);
    if (!exiftool.waitForFinished(120'000))
        throw std::runtime_error("exiftool did not finish: " +
                                 exiftool.errorString().toStdString());
    const QJsonDocument answer = QJsonDocument::fromJson(exiftool.readAllStandardOutput());
    if (!answer.isArray())
        throw std::runtime_error("exiftool gave no JSON list");
    // Of the IPTC extension's properties, those of a place.
    const auto isPlace = [](const QString& key) {
        if (!key.contains(QStringLiteral("XMP-iptcExt:")))
            return true;
        const QString name = key.mid(key.lastIndexOf(':') + 1);
        for (const char* place : {"Location", "City", "Country", "Province", "WorldRegion"})
            if (name.contains(QLatin1String(place)))
                return true;
        return false;
    };
    std::map<QString, QStringList> tags;
    for (const auto& entry : answer.array()) {
        const QJsonObject file = entry.toObject();
        QStringList& found = tags[QFileInfo(file.value("SourceFile").toString()).fileName()];
        for (const QString& key : file.keys())
            if (key != QStringLiteral("SourceFile") && isPlace(key))
                found << key;
    }
    return tags;
}

// VmHWM of /proc/self/status: the most memory the test has held at once.
std::optional<qint64> peakMemoryBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stoll(line.substr(6)) * 1024;
    return std::nullopt;
}

struct Photo
{
    QString path;
    std::string name; // relative to the corpus folder, for the messages
    QByteArray bytes;
    QByteArray hash;
    Head head;
    DjpegAnswer djpeg;
};

std::vector<Photo> readCorpus(const QString& folder)
{
    std::vector<Photo> photos;
    const QDir root(folder);
    for (const QString& subfolder :
         {QStringLiteral("exiftool"), QStringLiteral("exiv2"), QStringLiteral("libjpeg-turbo")}) {
        QDirIterator files(root.filePath(subfolder), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            Photo photo;
            photo.path = files.next();
            photo.name = root.relativeFilePath(photo.path).toStdString();
            photo.bytes = readFile(photo.path);
            photo.hash = hashOf(photo.bytes);
            photo.head = readHead(photo.bytes);
            photo.djpeg = runDjpeg(photo.path);
            photos.push_back(std::move(photo));
        }
    }
    std::sort(photos.begin(), photos.end(),
              [](const Photo& a, const Photo& b) { return a.name < b.name; });
    return photos;
}

std::string copyName(std::size_t index)
{
    return "photo-" + std::to_string(index) + ".jpg";
}

// Shown exactly when djpeg decodes the file without a complaint, refused when djpeg refuses it;
// a file djpeg decodes with a warning, or one beyond the program's pixel ceilings, may go either
// way, and the run tells which.
void checkShown(const Photo& photo)
{
    const bool isShown = shown(photo.path);
    const std::string way = isShown ? "shown" : "refused";
    const std::string& complaint = photo.djpeg.complaint;
    if (!photo.djpeg.status) {
        ADD_FAILURE() << photo.name << ": djpeg crashed or hung (" << complaint << "); " << way;
    } else if (*photo.djpeg.status == 0 && overPixelCeiling(photo.head)) {
        std::cout << photo.name << ": djpeg decodes it, beyond the pixel ceiling: " << way << '\n';
    } else if (*photo.djpeg.status == 0) {
        EXPECT_TRUE(isShown) << photo.name << ": djpeg decodes it, the program refuses it";
    } else if (*photo.djpeg.status == 1) {
        EXPECT_FALSE(isShown) << photo.name << ": djpeg refuses it (" << complaint
                              << "), the program shows it";
    } else if (*photo.djpeg.status == 2) {
        std::cout << photo.name << ": djpeg decodes it with a warning (" << complaint
                  << "): " << way << '\n';
    } else {
        ADD_FAILURE() << photo.name << ": djpeg's exit status " << *photo.djpeg.status;
    }
}

// The copy's picture data, from its first scan on, are the photo's very bytes.
void checkPictureData(const Photo& photo, const QByteArray& copy)
{
    if (!photo.head.firstScan) {
        // Nothing to compare where djpeg finds no picture either.
        if (photo.djpeg.status != 1)
            std::cout << photo.name
                      << ": no scan where its segments lead, picture data unchecked\n";
        return;
    }
    const Head copyHead = readHead(copy);
    if (!copyHead.firstScan) {
        ADD_FAILURE() << photo.name << ": the copy's segments lead to no scan";
        return;
    }
    // But for the metadata of the pictures that a multi-picture file carries after its
    // first, overwritten in place.
    QByteArray expected = photo.bytes.sliced(*photo.head.firstScan);
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(photo.bytes.data()),
        static_cast<std::size_t>(photo.bytes.size()));
    if (const auto edit = photo::withoutLocation(bytes))
        for (const platform::Patch& patch : edit->patches) {
            EXPECT_GE(patch.offset, *photo.head.firstScan) << photo.name << ": a patch in the head";
            platform::applyPatches({patch}, static_cast<std::uint64_t>(*photo.head.firstScan),
                                   std::span(reinterpret_cast<std::uint8_t*>(expected.data()),
                                             static_cast<std::size_t>(expected.size())));
        }
    EXPECT_TRUE(copy.sliced(*copyHead.firstScan) == expected)
        << photo.name << ": the copy's picture data differ from the photo's";
}

// The colour profile that libjpeg joins from the file's APP2 segments; none where it finds none.
QByteArray profileOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    // The files djpeg decodes cleanly are the only ones asked about.
    errors.error_exit = [](j_common_ptr) { std::abort(); };
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    JOCTET* data = nullptr;
    unsigned int length = 0;
    QByteArray profile;
    if (jpeg_read_icc_profile(&info, &data, &length))
        profile = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    std::free(data);
    jpeg_destroy_decompress(&info);
    return profile;
}

// djpeg's picture at an eighth of its size, as Format_RGB32: what the program decodes for a
// box of that size. djpeg writes a grey photo as PGM.
struct DjpegPicture
{
    QImage picture;
    bool grey = false;
};

DjpegPicture djpegEighth(const QString& path)
{
    QProcess djpeg;
    djpeg.start(QStringLiteral("djpeg"),
                {QStringLiteral("-scale"), QStringLiteral("1/8"), QStringLiteral("-pnm"), path});
    if (!djpeg.waitForFinished(60'000) || djpeg.exitCode() != 0)
        return {};
    const QByteArray pnm = djpeg.readAllStandardOutput();
    return {QImage::fromData(pnm).convertToFormat(QImage::Format_RGB32), pnm.startsWith("P5")};
}

// `picture` from the colours of `profile` into sRGB, as littlecms converts them the way
// Chromium and Firefox do (a table profile by its perceptual table, into sRGB
// colorimetrically, no black point scaled); null when littlecms cannot (another colour space
// than the picture's, a broken profile).
QImage inSrgb(const QImage& picture, const QByteArray& profile, bool grey)
{
    cmsHPROFILE source =
        cmsOpenProfileFromMem(profile.constData(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const cmsColorSpaceSignature space = grey ? cmsSigGrayData : cmsSigRgbData;
    std::array<cmsHPROFILE, 2> chain{source, srgb};
    std::array<cmsUInt32Number, 2> intents{INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC};
    std::array<cmsBool, 2> blackPointScaled{FALSE, FALSE};
    std::array<cmsFloat64Number, 2> adaptation{1, 1};
    cmsHTRANSFORM transform =
        source != nullptr && cmsGetColorSpace(source) == space
            ? cmsCreateExtendedTransform(nullptr, 2, chain.data(), blackPointScaled.data(),
                                         intents.data(), adaptation.data(), nullptr, 0,
                                         grey ? TYPE_GRAY_8 : TYPE_BGRA_8, TYPE_BGRA_8,
                                         cmsFLAGS_COPY_ALPHA)
            : nullptr;
    QImage converted;
    if (transform != nullptr) {
        const QImage input = grey ? picture.convertToFormat(QImage::Format_Grayscale8) : picture;
        converted = QImage(picture.size(), QImage::Format_RGB32);
        converted.fill(0xFFFFFFFFU);
        for (int y = 0; y < picture.height(); ++y)
            cmsDoTransform(transform, input.constScanLine(y), converted.scanLine(y),
                           static_cast<cmsUInt32Number>(picture.width()));
        cmsDeleteTransform(transform);
    }
    if (source != nullptr)
        cmsCloseProfile(source);
    cmsCloseProfile(srgb);
    return converted;
}

// The largest difference of a channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (const int shift : {0, 8, 16})
                largest = std::max(largest, std::abs(int((a.pixel(x, y) >> shift) & 0xFF) -
                                                     int((b.pixel(x, y) >> shift) & 0xFF)));
    return largest;
}

// Every photo that djpeg decodes cleanly, in the colours a colour-managed browser gives it:
// djpeg's picture, converted by littlecms into sRGB from the RGB or grey profile it carries,
// and as decoded where it carries none or one that littlecms cannot use. Against the program's
// picture for a box of djpeg's size (in any of the turns that EXIF may ask for): the same but
// for littlecms's rounding. CMYK photos, of which djpeg writes no picture, are left out.
TEST(RealPhotos, PhotosAreShownInTheColoursDjpegAndLittlecmsGiveThem)
{
    const char* corpus = std::getenv("MIRAMIDO_TEST_PHOTOS");
    if (corpus == nullptr || *corpus == '\0')
        GTEST_SKIP() << "MIRAMIDO_TEST_PHOTOS names no folder of test photos "
                        "(scripts/fetch-test-photos.sh fetches them)";
    int compared = 0;
    int withProfile = 0;
    int inOtherColours = 0;
    for (QDirIterator it(QString::fromLocal8Bit(corpus), QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("/logs/")) || runDjpeg(path).status != 0 ||
            overPixelCeiling(readHead(readFile(path))))
            continue;
        const auto [decoded, grey] = djpegEighth(path);
        if (decoded.isNull())
            continue; // CMYK: djpeg writes no PNM of it
        const QByteArray profile = profileOf(path);
        const QImage converted = profile.isEmpty() ? QImage() : inSrgb(decoded, profile, grey);
        const QImage expected = converted.isNull() ? decoded : converted;
        // The picture is turned as EXIF says, then stretched to the box: a turned photo
        // matches in the box of djpeg's size turned too.
        int closest = 256;
        for (const QSize box : {decoded.size(), decoded.size().transposed()}) {
            const QImage shown =
                photo::loadPicture(path, box).convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(shown.isNull()) << path.toStdString();
            for (const QImage& turn :
                 {expected, expected.mirrored(true, false), expected.mirrored(false, true),
                  expected.mirrored(true, true), expected.transformed(QTransform().rotate(90)),
                  expected.transformed(QTransform().rotate(270)),
                  expected.transformed(QTransform().rotate(90)).mirrored(true, false),
                  expected.transformed(QTransform().rotate(270)).mirrored(true, false)}) {
                if (turn.size() == shown.size())
                    closest = std::min(closest, largestDifference(turn, shown));
            }
        }
        EXPECT_LE(closest, 1) << path.toStdString() << ": colours apart from djpeg and littlecms";
        ++compared;
        if (!converted.isNull()) {
            ++withProfile;
            if (largestDifference(expected, decoded) > 1)
                ++inOtherColours;
        }
    }
    std::cout << compared << " photos compared, " << withProfile << " with a colour profile, "
              << inOtherColours << " of them in colours other than sRGB's\n";
    EXPECT_GT(withProfile, 0) << "no photo with a colour profile in " << corpus;
}

TEST(RealPhotos, ShownAsDjpegDecodesThemAndCopiedWithoutGps)
{
    const char* corpus = std::getenv("MIRAMIDO_TEST_PHOTOS");
    if (corpus == nullptr || *corpus == '\0')
        GTEST_SKIP() << "MIRAMIDO_TEST_PHOTOS names no folder of test photos "
                        "(scripts/fetch-test-photos.sh fetches them)";
    const std::vector<Photo> photos = readCorpus(QString::fromLocal8Bit(corpus));
    ASSERT_FALSE(photos.empty()) << "no photos in " << corpus;

    for (const Photo& photo : photos)
        checkShown(photo);

    TestFolder folder;
    const QString copies = folder.qpath() + QStringLiteral("/copies");
    {
        platform::ExportFolder exportFolder(copies);
        for (std::size_t i = 0; i < photos.size(); ++i) {
            try {
                exportFolder.copyIn(photos[i].path, QString::fromStdString(copyName(i)),
                                    photo::readWithoutLocation);
            } catch (const std::exception& error) {
                ADD_FAILURE() << photos[i].name << ": not copied: " << error.what();
            }
        }
        exportFolder.nameCopies();
    }

    const std::map<QString, QStringList> tagsOfCopies = placeTags(copies);
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const Photo& photo = photos[i];
        const QString name = QString::fromStdString(copyName(i));
        const QByteArray copy = readFile(copies + '/' + name);
        if (!copy.isEmpty()) {
            const auto tags = tagsOfCopies.find(name);
            if (tags == tagsOfCopies.end())
                ADD_FAILURE() << photo.name << ": exiftool did not read the copy";
            else
                EXPECT_TRUE(tags->second.isEmpty())
                    << photo.name << ": the copy keeps " << tags->second.join(", ").toStdString();
            checkPictureData(photo, copy);
        } else if (!photo.bytes.isEmpty()) {
            ADD_FAILURE() << photo.name << ": no copy";
        }
        EXPECT_TRUE(hashOf(readFile(photo.path)) == photo.hash) << photo.name << ": changed";
    }

    // Well above the decoder's ceiling, maxDecodeBytes, and the test's own few megabytes.
    const std::optional<qint64> peak = peakMemoryBytes();
    ASSERT_TRUE(peak) << "no VmHWM in /proc/self/status";
    EXPECT_LT(*peak, qint64{1} << 30) << "peak memory";
}

} // namespace
