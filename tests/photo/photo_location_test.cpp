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
#include <QCryptographicHash>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>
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

    // BYTE, ASCII and UNDEFINED values are single bytes.
    static std::size_t unitSize(std::uint16_t type)
    {
        return type == 3 ? 2 : type == 4 || type == 5 ? 4 : 1;
    }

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
QByteArray extendedXmpSegments(bool withPosition, bool withPlace = false)
{
    const QByteArray guid("0123456789ABCDEF0123456789ABCDEF");
    QByteArray xml = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:exif="http://ns.adobe.com/exif/1.0/"
    xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Label="extended">)";
    if (withPosition)
        xml += "<exif:GPSLatitude>" + xmpLatitude + "</exif:GPSLatitude>";
    if (withPlace)
        xml += "<photoshop:City xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\">"
               "Testcity</photoshop:City>";
    xml += "</rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
    const TiffMaker bigEndian(true);
    const qsizetype half =
        withPlace ? xml.indexOf("Testcity") + 4 : xml.indexOf("GPSLatitude>") + 5;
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

// Words of a place that occur nowhere else in a photo.
const QByteArrayList placeWords{"Testcity", "Testsub",     "Testprov",
                                "Testland", "Testcontent", "Testregion"};

QByteArray iptcDataset(std::uint8_t record, std::uint8_t dataset, const QByteArray& data)
{
    const TiffMaker bigEndian(true);
    return QByteArray("\x1C", 1) + static_cast<char>(record) + static_cast<char>(dataset) +
           bigEndian.encoded(2, static_cast<std::uint32_t>(data.size())) + data;
}

// Every IPTC dataset of the place, the city twice, as an editor writes a
// repeated field.
QByteArray iptcPlace()
{
    return iptcDataset(2, 90, "Testcity") + iptcDataset(2, 92, "Testsub") +
           iptcDataset(2, 90, "Testcity") + iptcDataset(2, 95, "Testprov") +
           iptcDataset(2, 100, "XQZ") + iptcDataset(2, 101, "Testland") +
           iptcDataset(2, 26, "XQZ-01") + iptcDataset(2, 27, "Testcontent");
}

// Keywords repeat too; the version and the caption stay.
QByteArray iptcKept()
{
    return iptcDataset(2, 0, QByteArray("\0\4", 2)) + iptcDataset(2, 25, "one") +
           iptcDataset(2, 25, "two") + iptcDataset(2, 120, "A caption");
}

// A Photoshop image resource: its name a Pascal string padded to an even
// size, as is its data.
QByteArray resource(std::uint16_t id, const QByteArray& data, const QByteArray& name = {})
{
    const TiffMaker bigEndian(true);
    QByteArray pascal = static_cast<char>(name.size()) + name;
    if (pascal.size() % 2 != 0)
        pascal += '\0';
    QByteArray out = "8BIM" + bigEndian.encoded(2, id) + pascal +
                     bigEndian.encoded(4, static_cast<std::uint32_t>(data.size())) + data;
    if (data.size() % 2 != 0)
        out += '\0';
    return out;
}

QByteArray iptcResource(const QByteArray& datasets)
{
    return resource(0x0404, datasets);
}

// The digest Photoshop keeps of the IPTC, `current` or stale.
QByteArray iptcDigest(const QByteArray& datasets, bool current)
{
    QByteArray digest = QCryptographicHash::hash(datasets, QCryptographicHash::Md5);
    if (!current)
        digest[0] = static_cast<char>(digest[0] ^ 1);
    return resource(0x0425, digest);
}

QByteArray photoshopSegment(const QByteArray& resources)
{
    return segment('\xED', QByteArray("Photoshop 3.0\0", 14) + resources);
}

// The place as XMP writers put it: attributes, elements, structures with
// the place inside, in rdf:li attributes too.
QByteArray xmpPlaceSegment()
{
    const QByteArray xml = R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/"
    xmlns:Iptc4xmpCore="http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/"
    xmlns:Iptc4xmpExt="http://iptc.org/std/Iptc4xmpExt/2008-02-29/"
    xmp:Rating="3" photoshop:City="Testcity" photoshop:State='Testprov'
    Iptc4xmpCore:CountryCode="XQZ">
   <photoshop:Country>Testland</photoshop:Country>
   <photoshop:Headline>A headline</photoshop:Headline>
   <Iptc4xmpCore:Location>Testsub</Iptc4xmpCore:Location>
   <Iptc4xmpExt:LocationShown>
    <rdf:Bag>
     <rdf:li rdf:parseType="Resource">
      <Iptc4xmpExt:City>Testcity</Iptc4xmpExt:City>
      <Iptc4xmpExt:CountryName>Testland</Iptc4xmpExt:CountryName>
     </rdf:li>
    </rdf:Bag>
   </Iptc4xmpExt:LocationShown>
   <Iptc4xmpExt:LocationCreated>
    <rdf:Bag>
     <rdf:li Iptc4xmpExt:ProvinceState="Testprov" Iptc4xmpExt:WorldRegion="Testregion"/>
    </rdf:Bag>
   </Iptc4xmpExt:LocationCreated>
   <xmp:CreatorTool>Miramido test</xmp:CreatorTool>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>)";
    return segment('\xE1', QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + xml);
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

// The MPF index of two pictures, the second `second` bytes from the MPF's
// TIFF header on.
QByteArray mpfSegment(std::uint32_t firstSize, std::uint32_t secondSize, std::uint32_t second)
{
    TiffMaker tiff(true);
    const int index = tiff.ifd();
    tiff.undefined(index, 0xB000, "0100");
    tiff.longs(index, 0xB001, {2});
    const QByteArray entries = tiff.encoded(4, 0x20030000) + tiff.encoded(4, firstSize) +
                               tiff.encoded(4, 0) + tiff.encoded(4, 0) +
                               tiff.encoded(4, 0x00020002) + tiff.encoded(4, secondSize) +
                               tiff.encoded(4, second) + tiff.encoded(4, 0);
    tiff.undefined(index, 0xB002, entries);
    return segment('\xE2', QByteArray("MPF\0", 4) + tiff.tiff());
}

// A multi-picture file as cameras write one: the first picture with `before`,
// its index and `after`, then `second`, a whole JPEG.
QByteArray multiPicture(const QByteArray& before, const QByteArray& second,
                        const QByteArray& after = {})
{
    const QByteArray jpeg = encodeImage(redLeftBlueRight());
    const qsizetype mpfSize = mpfSegment(0, 0, 0).size();
    const auto firstSize =
        static_cast<std::uint32_t>(jpeg.size() + before.size() + mpfSize + after.size());
    const auto header = static_cast<std::uint32_t>(2 + before.size() + 8);
    const QByteArray mpf =
        mpfSegment(firstSize, static_cast<std::uint32_t>(second.size()), firstSize - header);
    return jpeg.left(2) + before + mpf + after + jpeg.mid(2) + second;
}

// `jpeg` followed by an AFCP trailer that holds `iptc`, as news agencies'
// tools append one.
QByteArray withAfcpTrailer(const QByteArray& jpeg, const QByteArray& iptc)
{
    const TiffMaker bigEndian(true);
    const auto start = static_cast<std::uint32_t>(jpeg.size());
    const QByteArray header = "AXS!" + bigEndian.encoded(2, 1) + bigEndian.encoded(2, 1) +
                              bigEndian.encoded(4, 0) + "IPTC" +
                              bigEndian.encoded(4, static_cast<std::uint32_t>(iptc.size())) +
                              bigEndian.encoded(4, start + 24);
    return jpeg + header + iptc + "AXS!" + bigEndian.encoded(4, start) + bigEndian.encoded(4, 0);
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

// A tag that tells where: a GPS tag, a place's name or code.
bool namesThePlace(const QString& key)
{
    static const QStringList names{"IPTC:City",
                                   "IPTC:Sub-location",
                                   "IPTC:Province-State",
                                   "IPTC:Country-PrimaryLocationCode",
                                   "IPTC:Country-PrimaryLocationName",
                                   "IPTC:ContentLocationCode",
                                   "IPTC:ContentLocationName",
                                   "XMP-photoshop:City",
                                   "XMP-photoshop:State",
                                   "XMP-photoshop:Country",
                                   "XMP-iptcCore:Location",
                                   "XMP-iptcCore:CountryCode"};
    QString name = key.startsWith("Doc") ? key.mid(key.indexOf(':') + 1) : key;
    // A second IPTC block is group IPTC2.
    name.replace(QRegularExpression("^IPTC\\d+:"), "IPTC:");
    return name.contains("GPS", Qt::CaseInsensitive) || names.contains(name) ||
           name.startsWith("XMP-iptcExt:Location");
}

// The tags of the pictures that a multi-picture file carries after its
// first, by document, group and name.
std::optional<QJsonObject> laterPictureTagsOf(const fs::path& file)
{
    if (onWindows)
        return std::nullopt;
    QProcess process;
    process.start(QStringLiteral("exiftool"),
                  {"-j", "-a", "-ee", "-G3:1", "-n", QString::fromStdString(file.string())});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "exiftool cannot read " << file;
        return std::nullopt;
    }
    QJsonObject tags = QJsonDocument::fromJson(process.readAllStandardOutput())[0].toObject();
    for (const QString& key : tags.keys())
        if (!key.startsWith("Doc"))
            tags.remove(key);
    return tags;
}

// The IPTC digest that `file` keeps and the one of its IPTC as it is.
std::pair<QString, QString> iptcDigestsOf(const fs::path& file)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"), {"-j", "-Photoshop:IPTCDigest", "-CurrentIPTCDigest",
                                               QString::fromStdString(file.string())});
    process.waitForFinished(60000);
    const QJsonObject tags = QJsonDocument::fromJson(process.readAllStandardOutput())[0].toObject();
    return {tags.value("IPTCDigest").toString(), tags.value("CurrentIPTCDigest").toString()};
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
    AllButPlace,    // the IPTC place taken out, the head shorter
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

// The place in IPTC, with Photoshop's digest, and in XMP, as exiftool writes
// it.
const QStringList exiftoolPlace{"-IPTC:City=Testcity",
                                "-IPTC:Sub-location=Testsub",
                                "-IPTC:Province-State=Testprov",
                                "-IPTC:Country-PrimaryLocationCode=XQZ",
                                "-IPTC:Country-PrimaryLocationName=Testland",
                                "-IPTC:Keywords=one",
                                "-IPTC:Keywords=two",
                                "-XMP-photoshop:City=Testcity",
                                "-XMP-photoshop:Country=Testland",
                                "-XMP-iptcExt:LocationShownCity=Testcity",
                                "-XMP-iptcCore:Location=Testsub",
                                "-IPTCDigest=new"};

// Noise, which JPEG cannot squeeze: a thumbnail larger than a segment.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t state = 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525 + 1013904223;
            image.setPixel(x, y, state >> 8);
        }
    return image;
}

// A Photoshop block past 64 KB, which goes on in a second segment, as
// Photoshop writes one with its thumbnail: the IPTC date created among it.
QByteArray photoshopBlockPhoto(const TestFolder& folder, const QStringList& tags)
{
    const fs::path thumbnail = folder.write("thumbnail.jpg", encodeImage(noise(320, 240)));
    return exiftoolPhoto(
        folder, tags + QStringList{"-IPTC:DateCreated=2026:05:04",
                                   "-IPTC:TimeCreated=10:20:30+09:00", "-IPTC:By-line=Tester",
                                   "-Photoshop:PhotoshopThumbnail<=" +
                                       QString::fromStdString(thumbnail.string())});
}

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
    for (const QByteArray& word : placeWords)
        EXPECT_FALSE(copiedHead.contains(word)) << word.toStdString();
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
    case Kept::AllButPlace:
        EXPECT_LT(copied.size(), original.size());
        break;
    case Kept::OrientationOnly:
        EXPECT_FALSE(copied.left(copied.indexOf("\xFF\xDA")).contains(model));
        EXPECT_FALSE(copied.contains("Photoshop 3.0"));
        EXPECT_NE(transformationOf(copied), QImageIOHandler::TransformationNone);
        break;
    }

    std::optional<QJsonObject> before = tagsOf(source);
    std::optional<QJsonObject> after = tagsOf(copy);
    if (!before || !after)
        return;
    for (const QString& key : after->keys())
        EXPECT_FALSE(namesThePlace(key)) << key.toStdString();
    EXPECT_EQ(after->value("IFD0:Orientation"), before->value("IFD0:Orientation"));
    // The later pictures are found where they are now, without a position.
    std::optional<QJsonObject> laterBefore = laterPictureTagsOf(source);
    std::optional<QJsonObject> laterAfter = laterPictureTagsOf(copy);
    ASSERT_TRUE(laterBefore && laterAfter);
    EXPECT_EQ(laterAfter->isEmpty(), !original.contains(QByteArray("MPF\0", 4)));
    for (const QString& key : laterAfter->keys())
        EXPECT_FALSE(namesThePlace(key)) << key.toStdString();
    if (GetParam().kept == Kept::OrientationOnly) {
        EXPECT_FALSE(after->contains("ExifTool:Warning"))
            << after->value("ExifTool:Warning").toString().toStdString();
        return;
    }
    for (const QString& key : laterBefore->keys()) {
        if (!key.endsWith(":Photoshop:IPTCDigest"))
            continue;
        // A digest that matched the later picture's IPTC matches it still.
        const QString current = key.section(':', 0, 0) + ":File:CurrentIPTCDigest";
        if (laterBefore->value(key) == laterBefore->value(current))
            EXPECT_EQ(laterAfter->value(key), laterAfter->value(current)) << key.toStdString();
        else
            EXPECT_EQ(laterAfter->value(key), laterBefore->value(key)) << key.toStdString();
        for (QJsonObject* tags : {&*laterBefore, &*laterAfter}) {
            tags->remove(key);
            tags->remove(current);
        }
    }
    for (const QString& key : laterBefore->keys())
        if (namesThePlace(key))
            laterBefore->remove(key);
    EXPECT_EQ(QJsonDocument(*laterAfter).toJson().toStdString(),
              QJsonDocument(*laterBefore).toJson().toStdString());
    // A digest that matched the IPTC matches it still; a stale one stays.
    if (before->contains("Photoshop:IPTCDigest")) {
        const auto [kept, current] = iptcDigestsOf(source);
        const auto [copiedDigest, copiedCurrent] = iptcDigestsOf(copy);
        EXPECT_EQ(copiedDigest, kept == current ? copiedCurrent : kept);
        before->remove("Photoshop:IPTCDigest");
        after->remove("Photoshop:IPTCDigest");
    }
    // The first picture is as long as its head now; the later ones, found
    // above, moved with it.
    if (before->contains("MPImage1:MPImageLength"))
        (*before)["MPImage1:MPImageLength"] = before->value("MPImage1:MPImageLength").toDouble() +
                                              static_cast<double>(copied.size() - original.size());
    before->remove("MPImage2:MPImageStart");
    after->remove("MPImage2:MPImageStart");
    // Behind a shorter head, or as it was.
    for (const QString thumbnail : {"IFD1:ThumbnailOffset", "MPImage2:PreviewImageStart"})
        if (before->contains(thumbnail) && after->value(thumbnail) != before->value(thumbnail))
            (*before)[thumbnail] = before->value(thumbnail).toDouble() +
                                   static_cast<double>(copied.size() - original.size());
    before->remove("File:CurrentIPTCDigest");
    after->remove("File:CurrentIPTCDigest");
    // Every other tag reads as before.
    for (const QString& key : before->keys())
        if (namesThePlace(key))
            before->remove(key);
    EXPECT_EQ(QJsonDocument(*after).toJson().toStdString(),
              QJsonDocument(*before).toJson().toStdString());
}

// The copy of `file` that withoutLocation makes.
QByteArray locationFreeCopyOf(const QByteArray& file)
{
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()),
                                              static_cast<std::size_t>(file.size()));
    const auto edit = photo::withoutLocation(bytes);
    if (!edit)
        return file;
    std::vector<std::uint8_t> rest(bytes.begin() + static_cast<std::ptrdiff_t>(edit->replaced),
                                   bytes.end());
    platform::applyPatches(edit->patches, edit->replaced, rest);
    QByteArray copy(reinterpret_cast<const char*>(edit->bytes.data()),
                    static_cast<qsizetype>(edit->bytes.size()));
    return copy + QByteArray(reinterpret_cast<const char*>(rest.data()),
                             static_cast<qsizetype>(rest.size()));
}

// Two AFCP trailers, the first one's IPTC block inside the second one's, at
// the place where the second one's edit moves a dataset of a place that a
// caption held as text; before the edit, only zeros lie there.
TEST(LocationFreeTrailers, LeaveNoPlaceThatAnEditOfAnotherBroughtAbout)
{
    const TiffMaker bigEndian(true);
    const QByteArray hidden = iptcDataset(2, 90, "Hidden");
    const QByteArray filler(24, '\0');
    const QByteArray block = iptcDataset(2, 90, "Testcity") + iptcDataset(2, 25, "abcdef") +
                             iptcDataset(2, 120, filler + hidden);
    const QByteArray jpeg = photo(exifSegment({.gps = GpsPointer::None}));
    const auto blockAt = static_cast<std::uint32_t>(jpeg.size());
    const auto movedTo = static_cast<std::uint32_t>(blockAt + 11 + 5 + filler.size());
    const auto header = [&](std::uint32_t at, std::uint32_t size) {
        return "AXS!" + bigEndian.encoded(2, 1) + bigEndian.encoded(2, 1) +
               bigEndian.encoded(4, 0) + "IPTC" + bigEndian.encoded(4, size) +
               bigEndian.encoded(4, at);
    };
    const auto secondAt = static_cast<std::uint32_t>(blockAt + block.size());
    const std::uint32_t firstAt = secondAt + 24;
    const QByteArray file = jpeg + block +
                            header(blockAt, static_cast<std::uint32_t>(block.size())) +
                            header(movedTo, static_cast<std::uint32_t>(hidden.size())) + "AXS!" +
                            bigEndian.encoded(4, firstAt) + bigEndian.encoded(4, 0) + "AXS!" +
                            bigEndian.encoded(4, secondAt) + bigEndian.encoded(4, 0);
    ASSERT_TRUE(file.mid(static_cast<qsizetype>(movedTo), hidden.size()).count('\0') ==
                hidden.size());

    const QByteArray copied = locationFreeCopyOf(file);
    const std::span<const std::uint8_t> copy(reinterpret_cast<const std::uint8_t*>(copied.data()),
                                             static_cast<std::size_t>(copied.size()));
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
    ASSERT_LT(copy.size(), file.size());
    const auto u32 = [&](qsizetype at) {
        return qFromBigEndian<std::uint32_t>(copy.constData() + at);
    };
    const std::uint32_t header = u32(copy.size() - 8);
    EXPECT_EQ(copy.mid(header, 4), "AXS!");
    const std::uint32_t block = u32(header + 20);
    EXPECT_EQ(copy.mid(block, iptcKept().size()), iptcKept());
}

// The cases above compare every tag; this one makes sure that the block
// does go on in a second segment and that its IPTC is there to compare.
TEST(LocationFreePhotoshopBlock, InTwoSegmentsKeepsItsIptc)
{
    if (onWindows)
        GTEST_SKIP() << "exiftool writes the photo";
    TestFolder folder;
    for (const bool place : {false, true}) {
        SCOPED_TRACE(place ? "with a place" : "without a place");
        const QByteArray original =
            photoshopBlockPhoto(folder, place ? exiftoolPlace : QStringList{});
        ASSERT_EQ(original.count(QByteArray("Photoshop 3.0\0", 14)), 2);
        const fs::path copy = folder.write("copy.jpg", locationFreeCopyOf(original));
        const std::optional<QJsonObject> tags = tagsOf(copy);
        ASSERT_TRUE(tags);
        EXPECT_EQ(tags->value("IPTC:DateCreated").toString(), "2026:05:04");
        EXPECT_EQ(tags->value("IPTC:By-line").toString(), "Tester");
        EXPECT_TRUE(tags->contains("Photoshop:PhotoshopThumbnail"));
        EXPECT_FALSE(tags->contains("IPTC:City"));
        EXPECT_FALSE(tags->contains("ExifTool:Warning"));
    }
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
        {"iptc before exif",
         [](const TestFolder&) {
             return photo(photoshopSegment(iptcResource(iptcKept() + iptcPlace())) +
                          exifSegment({.bigEndian = true}));
         },
         Kept::AllButPlace},
        {"iptc after exif and xmp among other resources",
         [](const TestFolder&) {
             const QByteArray resolution("\0\x48\0\0\0\1\0\1\0\x48\0\0\0\1\0\1", 16);
             return photo(exifSegment({.bigEndian = false}) + xmpSegment(true) +
                          photoshopSegment(resource(0x03ED, resolution) +
                                           resource(0x0404, iptcPlace() + iptcKept(), "IPTC") +
                                           resource(0x040B, "http://example.org/a")));
         },
         Kept::AllButPlace},
        {"iptc of places alone",
         [](const TestFolder&) {
             return photo(exifSegment({.gps = GpsPointer::None}) +
                          photoshopSegment(iptcResource(iptcPlace())));
         },
         Kept::AllButPlace},
        {"iptc digest that matched",
         [](const TestFolder&) {
             const QByteArray iptc = iptcKept() + iptcPlace();
             return photo(photoshopSegment(iptcResource(iptc) + iptcDigest(iptc, true)));
         },
         Kept::AllButPlace},
        {"iptc digest that was stale",
         [](const TestFolder&) {
             const QByteArray iptc = iptcPlace() + iptcKept();
             return photo(photoshopSegment(iptcDigest(iptc, false) + iptcResource(iptc)));
         },
         Kept::AllButPlace},
        {"iptc resource in two segments",
         [](const TestFolder&) {
             const QByteArray iptc = iptcResource(iptcKept() + iptcPlace());
             return photo(exifSegment({.bigEndian = true}) + photoshopSegment(iptc.left(40)) +
                          photoshopSegment(iptc.mid(40)));
         },
         Kept::AllButPlace},
        {"written by exiftool, photoshop block in two segments without a place",
         [](const TestFolder& folder) { return photoshopBlockPhoto(folder, {}); },
         Kept::Everything, Systems::Posix},
        {"written by exiftool, photoshop block in two segments with a place",
         [](const TestFolder& folder) {
             return photoshopBlockPhoto(folder, exiftoolPosition + exiftoolPlace);
         },
         Kept::AllButPlace, Systems::Posix},
        {"empty iptc record",
         [](const TestFolder&) {
             return photo(exifSegment({.gps = GpsPointer::None}) +
                          photoshopSegment(iptcResource({})));
         },
         Kept::Everything},
        {"iptc without a place",
         [](const TestFolder&) { return photo(photoshopSegment(iptcResource(iptcKept()))); },
         Kept::Everything},
        {"xmp place attributes and elements",
         [](const TestFolder&) { return photo(xmpPlaceSegment()); }, Kept::AllButPosition},
        {"extended xmp with a place",
         [](const TestFolder&) {
             return photo(xmpSegment(false, true) + extendedXmpSegments(false, true));
         },
         Kept::AllButPosition},
        {"written by exiftool, places in iptc and xmp with a digest",
         [](const TestFolder& folder) {
             return exiftoolPhoto(
                 folder, exiftoolPosition + exiftoolPlace);
         },
         Kept::AllButPlace, Systems::Posix},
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
             return multiPicture(exifSegment({.gps = GpsPointer::None}),
                                 photoshopBlockPhoto(folder, exiftoolPlace));
         },
         Kept::AllButPosition, Systems::Posix},
        {"multi-picture file, the first unreadable",
         [](const TestFolder& folder) {
             return multiPicture(
                 exifSegment({.bigEndian = false, .gps = GpsPointer::OutsideTiff}) +
                     xmpSegment(true),
                 exiftoolPhoto(folder, exiftoolPosition));
         },
         Kept::OrientationOnly, Systems::Posix},
        {"iptc place in an afcp trailer",
         [](const TestFolder&) {
             return withAfcpTrailer(photo(exifSegment({.gps = GpsPointer::None})),
                                    iptcKept() + iptcPlace());
         },
         Kept::AllButPosition},
        {"afcp trailer behind a head that got shorter",
         [](const TestFolder&) {
             // The trailer's offsets, counted from the file's start, follow the head.
             return withAfcpTrailer(
                 photo(exifSegment({.gps = GpsPointer::None}) +
                       photoshopSegment(iptcResource(iptcKept() + iptcPlace()))),
                 iptcKept() + iptcPlace());
         },
         Kept::AllButPlace, Systems::Posix},
        {"afcp trailer without a place",
         [](const TestFolder&) {
             return withAfcpTrailer(photo(exifSegment({.gps = GpsPointer::None})), iptcKept());
         },
         Kept::Everything},
        {"multi-picture file without a position",
         [](const TestFolder&) {
             return multiPicture(exifSegment({.gps = GpsPointer::None}),
                                 encodeImage(redLeftBlueRight()));
         },
         Kept::Everything},
    })),
    CaseName());

} // namespace
