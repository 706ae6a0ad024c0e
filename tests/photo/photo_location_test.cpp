// Copies in the export tell nobody where a photo was taken: photos with a
// position written as cameras and phones write it go through the export
// folder; each copy must hold no position, the same picture data and the
// other tags; a photo without a position stays byte for byte the same.

#include "photo/photo_location.h"
#include "platform/export_folder.h"
#include "support/case_name.h"
#include "support/test_folder.h"
#include "support/test_pictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const QByteArray model("Miramido Test Cam");
const QByteArray takenAt("2026:05:04 10:20:30");
// A maker's block that points at itself by absolute offset, as many do: it
// reads right only while every byte keeps its place.
const QByteArray makerNote("MAKER\0\0\0\x01\x02\x03\x04", 12);
// Seconds of latitude and longitude: values that occur nowhere else.
constexpr std::uint32_t latitudeSeconds = 1234567;
constexpr std::uint32_t longitudeSeconds = 7654321;
const QByteArray xmpLatitude("35,39.12345N");

// A TIFF structure of IFDs and blobs, laid out in the order they are added,
// each IFD followed by its values that do not fit in an entry.
class TiffMaker
{
public:
    explicit TiffMaker(bool bigEndian) : bigEndian_(bigEndian) {}

    int ifd() { return add({}); }
    int blob(const QByteArray& bytes)
    {
        return add({.fields = {}, .bytes = bytes, .isIfd = false});
    }

    void ascii(int ifd, std::uint16_t tag, const QByteArray& text)
    {
        std::vector<std::uint32_t> units(text.begin(), text.end());
        units.push_back(0);
        blocks_[ifd].fields.push_back({tag, 2, std::move(units)});
    }
    void undefined(int ifd, std::uint16_t tag, const QByteArray& bytes)
    {
        blocks_[ifd].fields.push_back(
            {tag, 7, std::vector<std::uint32_t>(bytes.begin(), bytes.end())});
    }
    void bytes(int ifd, std::uint16_t tag, std::vector<std::uint32_t> values)
    {
        blocks_[ifd].fields.push_back({tag, 1, std::move(values)});
    }
    void shorts(int ifd, std::uint16_t tag, std::vector<std::uint32_t> values)
    {
        blocks_[ifd].fields.push_back({tag, 3, std::move(values)});
    }
    void longs(int ifd, std::uint16_t tag, std::vector<std::uint32_t> values)
    {
        blocks_[ifd].fields.push_back({tag, 4, std::move(values)});
    }
    // Numerators and denominators in turn.
    void rationals(int ifd, std::uint16_t tag, std::vector<std::uint32_t> values)
    {
        blocks_[ifd].fields.push_back({tag, 5, std::move(values)});
    }
    // A LONG that holds the offset of `block`.
    void pointer(int ifd, std::uint16_t tag, int block)
    {
        blocks_[ifd].fields.push_back({tag, 4, {0}, block});
    }
    void link(int ifd, int next) { blocks_[ifd].next = next; }

    QByteArray tiff() const
    {
        std::vector<std::uint32_t> offsets;
        std::uint32_t at = 8;
        for (const Block& block : blocks_) {
            offsets.push_back(at);
            at += static_cast<std::uint32_t>(sizeOf(block));
        }
        QByteArray out = bigEndian_ ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
        put(out, 4, offsets.empty() ? 0 : offsets[0]);
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            const Block& block = blocks_[b];
            if (!block.isIfd) {
                out += block.bytes;
                continue;
            }
            QByteArray values;
            const std::uint32_t valuesAt =
                offsets[b] + 2 + 12 * static_cast<std::uint32_t>(block.fields.size()) + 4;
            put(out, 2, static_cast<std::uint32_t>(block.fields.size()));
            for (const Field& field : block.fields) {
                QByteArray value;
                for (const std::uint32_t unit : field.units)
                    put(value, unitSize(field.type), unit);
                if (field.pointsTo >= 0) {
                    value.clear();
                    put(value, 4, offsets[static_cast<std::size_t>(field.pointsTo)]);
                }
                put(out, 2, field.tag);
                put(out, 2, field.type);
                put(out, 4,
                    static_cast<std::uint32_t>(field.units.size()) / (field.type == 5 ? 2 : 1));
                if (value.size() <= 4) {
                    out += value + QByteArray(4 - value.size(), '\0');
                } else {
                    put(out, 4, valuesAt + static_cast<std::uint32_t>(values.size()));
                    values += value;
                    if (values.size() % 2 != 0)
                        values += '\0';
                }
            }
            put(out, 4, block.next >= 0 ? offsets[static_cast<std::size_t>(block.next)] : 0);
            out += values;
        }
        return out;
    }

    // Where `block` begins in the TIFF structure.
    std::uint32_t offsetOf(int block) const
    {
        std::uint32_t at = 8;
        for (int b = 0; b < block; ++b)
            at += static_cast<std::uint32_t>(sizeOf(blocks_[static_cast<std::size_t>(b)]));
        return at;
    }

    QByteArray encoded(std::size_t size, std::uint32_t value) const
    {
        QByteArray out;
        put(out, size, value);
        return out;
    }

private:
    struct Field
    {
        std::uint16_t tag = 0;
        std::uint16_t type = 0;
        std::vector<std::uint32_t> units;
        int pointsTo = -1;
    };
    struct Block
    {
        std::vector<Field> fields;
        QByteArray bytes;
        bool isIfd = true;
        int next = -1;
    };

    static std::size_t unitSize(std::uint16_t type) { return type == 3 ? 2 : type >= 4 ? 4 : 1; }

    static std::size_t sizeOf(const Block& block)
    {
        if (!block.isIfd)
            return static_cast<std::size_t>(block.bytes.size());
        std::size_t size = 2 + 12 * block.fields.size() + 4;
        for (const Field& field : block.fields) {
            const std::size_t valueSize = field.units.size() * unitSize(field.type);
            if (valueSize > 4)
                size += valueSize + valueSize % 2;
        }
        return size;
    }

    void put(QByteArray& out, std::size_t size, std::uint32_t value) const
    {
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t shift = 8 * (bigEndian_ ? size - 1 - i : i);
            out += static_cast<char>((value >> shift) & 0xFF);
        }
    }

    int add(Block block)
    {
        blocks_.push_back(std::move(block));
        return static_cast<int>(blocks_.size()) - 1;
    }

    bool bigEndian_;
    std::vector<Block> blocks_;
};

enum class GpsPointer
{
    None,
    Ifd0,
    ExifIfd,
    ThumbnailIfd, // IFD1, the second of the chain
    OutsideTiff,  // the latitude's values lie past the end
};

struct Exif
{
    bool bigEndian = false;
    GpsPointer gps = GpsPointer::Ifd0;
};

QByteArray segment(char marker, const QByteArray& payload)
{
    const auto length = static_cast<int>(payload.size()) + 2;
    return QByteArray("\xFF", 1) + marker + static_cast<char>(length >> 8) +
           static_cast<char>(length & 0xFF) + payload;
}

QByteArray exifSegment(const Exif& exif)
{
    TiffMaker tiff(exif.bigEndian);
    const int ifd0 = tiff.ifd();
    const int exifIfd = tiff.ifd();
    const int gps = exif.gps == GpsPointer::None ? -1 : tiff.ifd();
    const int ifd1 = tiff.ifd();
    const QByteArray thumbnail = encodeImage(redLeftBlueRight(16, 8));
    const int thumbnailData = tiff.blob(thumbnail);

    tiff.ascii(ifd0, 0x0110, model);
    tiff.shorts(ifd0, 0x0112, {6});
    tiff.pointer(ifd0, 0x8769, exifIfd);
    if (exif.gps == GpsPointer::Ifd0 || exif.gps == GpsPointer::OutsideTiff)
        tiff.pointer(ifd0, 0x8825, gps);
    tiff.link(ifd0, ifd1);
    tiff.ascii(exifIfd, 0x9003, takenAt);
    // The maker's block names its own offset, as its IFDs would.
    QByteArray note = makerNote;
    note += tiff.encoded(4, tiff.offsetOf(exifIfd));
    tiff.undefined(exifIfd, 0x927C, note);
    if (exif.gps == GpsPointer::ExifIfd)
        tiff.pointer(exifIfd, 0x8825, gps);
    if (exif.gps != GpsPointer::None) {
        tiff.bytes(gps, 0x0000, {2, 3, 0, 0});
        tiff.ascii(gps, 0x0001, "N");
        tiff.rationals(gps, 0x0002, {35, 1, 39, 1, latitudeSeconds, 100000});
        tiff.ascii(gps, 0x0003, "E");
        tiff.rationals(gps, 0x0004, {139, 1, 44, 1, longitudeSeconds, 100000});
    }
    tiff.shorts(ifd1, 0x0103, {6});
    tiff.pointer(ifd1, 0x0201, thumbnailData);
    tiff.longs(ifd1, 0x0202, {static_cast<std::uint32_t>(thumbnail.size())});
    if (exif.gps == GpsPointer::ThumbnailIfd)
        tiff.pointer(ifd1, 0x8825, gps);

    QByteArray body = tiff.tiff();
    if (exif.gps == GpsPointer::OutsideTiff) {
        // The latitude's value offset, in the GPS IFD's third entry, past the end.
        const qsizetype entry = tiff.offsetOf(gps) + 2 + 2 * 12 + 8;
        body.replace(entry, 4, tiff.encoded(4, 0x00FFFF00));
    }
    return segment('\xE1', QByteArray("Exif\0\0", 6) + body);
}

// The position both as attributes and as elements, as phones and editors
// write it, among properties that stay.
QByteArray xmpSegment(bool withPosition, bool extended = false)
{
    QByteArray xml = R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:exif="http://ns.adobe.com/exif/1.0/"
    xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="3")";
    if (withPosition)
        xml += "\n    exif:GPSLatitude=\"" + xmpLatitude + "\" exif:GPSVersionID='2.3.0.0'";
    if (extended)
        xml += "\n    xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\""
               " xmpNote:HasExtendedXMP=\"0123456789ABCDEF0123456789ABCDEF\"";
    xml += ">\n";
    if (withPosition)
        xml += "   <exif:GPSLongitude>139,44.54321E</exif:GPSLongitude>\n"
               "   <exif:GPSAltitude rdf:parseType=\"Resource\"/>\n";
    xml += "   <xmp:CreatorTool>Miramido test</xmp:CreatorTool>\n"
           "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n"
           "<?xpacket end=\"w\"?>";
    return segment('\xE1', QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + xml);
}

// An extended XMP packet in two segments, the position cut in two between
// them, as a phone writes depth maps and the like that do not fit in one.
QByteArray extendedXmpSegments(bool withPosition)
{
    const QByteArray guid("0123456789ABCDEF0123456789ABCDEF");
    QByteArray xml = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:exif="http://ns.adobe.com/exif/1.0/"
    xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Label="extended">)";
    if (withPosition)
        xml += "<exif:GPSLatitude>" + xmpLatitude + "</exif:GPSLatitude>";
    xml += "</rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
    const TiffMaker bigEndian(true);
    const qsizetype half = xml.indexOf("GPSLatitude>") + 5;
    QByteArray segments;
    for (const qsizetype offset : {qsizetype{0}, half}) {
        const QByteArray part = offset == 0 ? xml.left(half) : xml.mid(half);
        segments +=
            segment('\xE1', QByteArray("http://ns.adobe.com/xmp/extension/\0", 35) + guid +
                                bigEndian.encoded(4, static_cast<std::uint32_t>(xml.size())) +
                                bigEndian.encoded(4, static_cast<std::uint32_t>(offset)) + part);
    }
    return segments;
}

// A JPEG whose SOI is followed by `segments`, then the encoder's own.
QByteArray photo(const QByteArray& segments)
{
    const QByteArray jpeg = encodeImage(redLeftBlueRight());
    return jpeg.left(2) + segments + jpeg.mid(2);
}

// The encoder's picture data, from its SOS marker on.
QByteArray pictureData()
{
    const QByteArray jpeg = encodeImage(redLeftBlueRight());
    return jpeg.mid(jpeg.indexOf("\xFF\xDA"));
}

bool exiftool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"), arguments);
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0)
        return true;
    ADD_FAILURE() << "exiftool failed (scripts/setup.sh test installs it): "
                  << process.readAllStandardError().toStdString();
    return false;
}

// Every tag that exiftool reads in `file`, by group and name, but the file's
// own (its name, folder, times); nothing on Windows, where the tests run
// without exiftool.
std::optional<QJsonObject> tagsOf(const fs::path& file)
{
    if (onWindows)
        return std::nullopt;
    QProcess process;
    process.start(QStringLiteral("exiftool"),
                  {"-j", "-a", "-G1", "-n", QString::fromStdString(file.string())});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "exiftool cannot read " << file << " (scripts/setup.sh test installs it)";
        return std::nullopt;
    }
    QJsonObject tags = QJsonDocument::fromJson(process.readAllStandardOutput())[0].toObject();
    for (const QString& key : tags.keys())
        if (key.startsWith("System:") || key.startsWith("ExifTool:ExifToolVersion") ||
            key == "SourceFile")
            tags.remove(key);
    return tags;
}

// Writes a position and the usual tags into `file` with exiftool, as a
// phone's or a camera's own firmware would lay them out.
bool writeWithExiftool(const fs::path& file, const QStringList& tags)
{
    QStringList arguments{"-q", "-overwrite_original"};
    arguments += tags;
    arguments += QString::fromStdString(file.string());
    return exiftool(arguments);
}

enum class Kept
{
    Everything,     // no position: the very same bytes
    AllButPosition, // the position taken out in place
    OrientationOnly // unreadable metadata left out
};

struct PositionCase
{
    const char* what;
    QByteArray (*make)(const TestFolder& folder); // the photo's bytes
    Kept kept;
    Systems systems = Systems::All;
};

void PrintTo(const PositionCase& c, std::ostream* os)
{
    *os << c.what;
}

QByteArray exiftoolPhoto(const TestFolder& folder, const QStringList& tags)
{
    const fs::path file = folder.write("source.jpg", encodeImage(redLeftBlueRight()));
    if (!writeWithExiftool(file, tags))
        return {};
    return folder.read("source.jpg");
}

const QStringList exiftoolPosition{
    "-GPSLatitude=35.652345", "-GPSLatitudeRef=N",        "-GPSLongitude=139.745432",
    "-GPSLongitudeRef=E",     "-GPSAltitude=40",          "-GPSAltitudeRef=0",
    "-Orientation#=6",        "-Model=Miramido Test Cam", "-DateTimeOriginal=2026:05:04 10:20:30"};

QImageIOHandler::Transformations transformationOf(const QByteArray& jpeg)
{
    QBuffer file;
    file.setData(jpeg);
    return QImageReader(&file).transformation();
}

class LocationFreeCopy : public ::testing::TestWithParam<PositionCase>
{
};

TEST_P(LocationFreeCopy, HoldsNoPositionAndTheSamePicture)
{
    TestFolder folder;
    folder.enter();
    const QByteArray original = GetParam().make(folder);
    ASSERT_FALSE(original.isEmpty());
    const std::time_t taken = localTime(2026, 5, 4, 10, 20, 30);
    folder.write("photo.jpg", original, taken);
    const auto source = folder.path() / "photo.jpg";
    const auto copy = folder.path() / "out" / "photo.jpg";
    {
        platform::ExportFolder out(QStringLiteral("out"));
        out.copyIn(QStringLiteral("photo.jpg"), QStringLiteral("photo.jpg"),
                   photo::readWithoutLocation);
        out.nameCopies();
    }
    const QByteArray copied = folder.read("out/photo.jpg");

    EXPECT_EQ(folder.read("photo.jpg"), original);
    EXPECT_EQ(modified(copy), modified(source));
    EXPECT_TRUE(copied.endsWith(pictureData()) || !original.endsWith(pictureData()));
    const QByteArray copiedHead = copied.left(copied.size() - pictureData().size());
    EXPECT_EQ(QImage::fromData(copied), QImage::fromData(original));
    EXPECT_FALSE(copiedHead.contains("GPS"));
    EXPECT_FALSE(copiedHead.contains(xmpLatitude));
    for (const bool bigEndian : {false, true}) {
        const TiffMaker order(bigEndian);
        EXPECT_FALSE(copiedHead.contains(order.encoded(4, latitudeSeconds)));
        EXPECT_FALSE(copiedHead.contains(order.encoded(4, longitudeSeconds)));
    }
    EXPECT_EQ(transformationOf(copied), transformationOf(original));
    switch (GetParam().kept) {
    case Kept::Everything:
        EXPECT_EQ(copied, original);
        break;
    case Kept::AllButPosition:
        // In place: what the maker's block and the thumbnail point at stays put.
        ASSERT_EQ(copied.size(), original.size());
        for (const QByteArray& kept : {model, takenAt, makerNote})
            EXPECT_EQ(copied.indexOf(kept), original.indexOf(kept));
        break;
    case Kept::OrientationOnly:
        EXPECT_FALSE(copied.contains(model));
        EXPECT_NE(transformationOf(copied), QImageIOHandler::TransformationNone);
        break;
    }

    std::optional<QJsonObject> before = tagsOf(source);
    const std::optional<QJsonObject> after = tagsOf(copy);
    if (!before || !after)
        return;
    for (const QString& key : after->keys())
        EXPECT_FALSE(key.contains("GPS", Qt::CaseInsensitive)) << key.toStdString();
    EXPECT_EQ(after->value("IFD0:Orientation"), before->value("IFD0:Orientation"));
    if (GetParam().kept == Kept::OrientationOnly) {
        EXPECT_FALSE(after->contains("ExifTool:Warning"))
            << after->value("ExifTool:Warning").toString().toStdString();
        return;
    }
    // Every other tag reads as before.
    for (const QString& key : before->keys())
        if (key.contains("GPS", Qt::CaseInsensitive))
            before->remove(key);
    EXPECT_EQ(QJsonDocument(*after).toJson().toStdString(),
              QJsonDocument(*before).toJson().toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocationFreeCopy,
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
             exif[9] = '\xFF'; // after the marker, the length and "Exif\0"
             return photo(exif);
         },
         Kept::AllButPosition},
        {"gps pointer in the thumbnail ifd",
         [](const TestFolder&) {
             return photo(exifSegment({.bigEndian = false, .gps = GpsPointer::ThumbnailIfd}));
         },
         Kept::AllButPosition},
        {"gps pointer in the exif ifd",
         [](const TestFolder&) {
             return photo(exifSegment({.bigEndian = true, .gps = GpsPointer::ExifIfd}));
         },
         Kept::AllButPosition},
        {"xmp only", [](const TestFolder&) { return photo(xmpSegment(true)); },
         Kept::AllButPosition},
        {"exif and xmp",
         [](const TestFolder&) {
             return photo(exifSegment({.bigEndian = true}) + xmpSegment(true));
         },
         Kept::AllButPosition},
        // Past the first read of the head.
        {"exif after large segments",
         [](const TestFolder&) {
             const QByteArray filler = segment('\xE2', QByteArray(65000, 'x'));
             return photo(filler + filler + filler + exifSegment({.bigEndian = true}));
         },
         Kept::AllButPosition},
        {"broken exif with xmp",
         [](const TestFolder&) {
             return photo(exifSegment({.bigEndian = false, .gps = GpsPointer::OutsideTiff}) +
                          xmpSegment(true));
         },
         Kept::OrientationOnly},
        {"extended xmp",
         [](const TestFolder&) {
             return photo(xmpSegment(false, true) + extendedXmpSegments(true));
         },
         Kept::AllButPosition},
        {"extended xmp without a position",
         [](const TestFolder&) {
             return photo(xmpSegment(false, true) + extendedXmpSegments(false));
         },
         Kept::Everything},
        {"exif without a position",
         [](const TestFolder&) { return photo(exifSegment({.gps = GpsPointer::None})); },
         Kept::Everything},
        {"xmp without a position", [](const TestFolder&) { return photo(xmpSegment(false)); },
         Kept::Everything},
        {"no exif at all", [](const TestFolder&) { return photo({}); }, Kept::Everything},
        {"not a jpeg", [](const TestFolder&) { return QByteArray("not a photo"); },
         Kept::Everything},
        {"written by exiftool, exif big endian",
         [](const TestFolder& folder) { return exiftoolPhoto(folder, exiftoolPosition); },
         Kept::AllButPosition, Systems::Posix},
        {"written by exiftool, exif little endian and xmp",
         [](const TestFolder& folder) {
             return exiftoolPhoto(folder, exiftoolPosition +
                                              QStringList{"-ExifByteOrder=II-",
                                                          "-XMP-exif:GPSLatitude=35.652345",
                                                          "-XMP-exif:GPSLongitude=139.745432"});
         },
         Kept::AllButPosition, Systems::Posix},
        {"written by exiftool, xmp only",
         [](const TestFolder& folder) {
             return exiftoolPhoto(folder,
                                  {"-XMP-exif:GPSLatitude=35.652345",
                                   "-XMP-exif:GPSLongitude=139.745432", "-XMP-xmp:Rating=3"});
         },
         Kept::AllButPosition, Systems::Posix},
    })),
    CaseName());

} // namespace
