#pragma once

// Photos for the tests of the copies without a location: their metadata
// built byte by byte as cameras, phones, editors and news agencies' tools
// lay it out, or written by exiftool; what exiftool reads back; and the
// table-driven test that each kind of metadata gives its cases to.

#include "support/system.h"
#include "support/test_folder.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QImage>
#include <QImageIOHandler>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace location_photos {

namespace fs = std::filesystem;

inline const QByteArray model("Miramido Test Cam");
inline const QByteArray takenAt("2026:05:04 10:20:30");
// A maker's block that points at itself by absolute offset, as many do: it
// reads right only while every byte keeps its place.
inline const QByteArray makerNote("MAKER\0\0\0\x01\x02\x03\x04", 12);
// Seconds of latitude and longitude: values that occur nowhere else.
inline constexpr std::uint32_t latitudeSeconds = 1234567;
inline constexpr std::uint32_t longitudeSeconds = 7654321;
inline const QByteArray xmpLatitude("35,39.12345N");
// Words of a place that occur nowhere else in a photo.
inline const QByteArrayList placeWords{"Testcity", "Testsub",     "Testprov",
                                       "Testland", "Testcontent", "Testregion"};
inline const QStringList exiftoolPosition{
    "-GPSLatitude=35.652345", "-GPSLatitudeRef=N",        "-GPSLongitude=139.745432",
    "-GPSLongitudeRef=E",     "-GPSAltitude=40",          "-GPSAltitudeRef=0",
    "-Orientation#=6",        "-Model=Miramido Test Cam", "-DateTimeOriginal=2026:05:04 10:20:30"};
// The place in IPTC, with Photoshop's digest, and in XMP, as exiftool writes
// it.
inline const QStringList exiftoolPlace{"-IPTC:City=Testcity",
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

QByteArray segment(char marker, const QByteArray& payload);

QByteArray exifSegment(const Exif& exif);

// The position both as attributes and as elements, as phones and editors
// write it, among properties that stay.
QByteArray xmpSegment(bool withPosition, bool extended = false);

// An extended XMP packet in two segments, the position cut in two between
// them, as a phone writes depth maps and the like that do not fit in one.
QByteArray extendedXmpSegments(bool withPosition, bool withPlace = false);

QByteArray iptcDataset(std::uint8_t record, std::uint8_t dataset, const QByteArray& data);

// Every IPTC dataset of the place, the city twice, as an editor writes a
// repeated field.
QByteArray iptcPlace();

// Keywords repeat too; the version and the caption stay.
QByteArray iptcKept();

// A Photoshop image resource: its name a Pascal string padded to an even
// size, as is its data.
QByteArray resource(std::uint16_t id, const QByteArray& data, const QByteArray& name = {});

QByteArray iptcResource(const QByteArray& datasets);

// The digest Photoshop keeps of the IPTC, `current` or stale.
QByteArray iptcDigest(const QByteArray& datasets, bool current);

QByteArray photoshopSegment(const QByteArray& resources);

// The place as XMP writers put it: attributes, elements, structures with
// the place inside, in rdf:li attributes too.
QByteArray xmpPlaceSegment();

// A JPEG whose SOI is followed by `segments`, then the encoder's own.
QByteArray photo(const QByteArray& segments);

// The encoder's picture data, from its SOS marker on.
QByteArray pictureData();

// The MPF index of two pictures, the second `second` bytes from the MPF's
// TIFF header on.
QByteArray mpfSegment(std::uint32_t firstSize, std::uint32_t secondSize, std::uint32_t second);

// A multi-picture file as cameras write one: the first picture with `before`,
// its index and `after`, then `second`, a whole JPEG.
QByteArray multiPicture(const QByteArray& before, const QByteArray& second,
                        const QByteArray& after = {});

// `jpeg` followed by an AFCP trailer that holds `iptc`, as news agencies'
// tools append one.
QByteArray withAfcpTrailer(const QByteArray& jpeg, const QByteArray& iptc);

bool exiftool(const QStringList& arguments);

// Every tag that exiftool reads in `file`, by group and name, but the file's
// own (its name, folder, times); nothing on Windows, where the tests run
// without exiftool.
std::optional<QJsonObject> tagsOf(const fs::path& file);

// A tag that tells where: a GPS tag, a place's name or code.
bool namesThePlace(const QString& key);

// The tags of the pictures that a multi-picture file carries after its
// first, by document, group and name.
std::optional<QJsonObject> laterPictureTagsOf(const fs::path& file);

// The IPTC digest that `file` keeps and the one of its IPTC as it is.
std::pair<QString, QString> iptcDigestsOf(const fs::path& file);

// Writes a position and the usual tags into `file` with exiftool, as a
// phone's or a camera's own firmware would lay them out.
bool writeWithExiftool(const fs::path& file, const QStringList& tags);

QByteArray exiftoolPhoto(const TestFolder& folder, const QStringList& tags);

// Noise, which JPEG cannot squeeze: a thumbnail larger than a segment.
QImage noise(int width, int height);

// A Photoshop block past 64 KB, which goes on in a second segment, as
// Photoshop writes one with its thumbnail: the IPTC date created among it.
QByteArray photoshopBlockPhoto(const TestFolder& folder, const QStringList& tags);

QImageIOHandler::Transformations transformationOf(const QByteArray& jpeg);

// The copy of `file` that withoutLocation makes.
QByteArray locationFreeCopyOf(const QByteArray& file);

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

inline void PrintTo(const PositionCase& c, std::ostream* os)
{
    *os << c.what;
}

// Each case's photo copied through the export folder: the copy must hold no
// position and no place, the same picture and the other tags; a photo
// without a location stays byte for byte the same.
class LocationFreeCopy : public ::testing::TestWithParam<PositionCase>
{
};

} // namespace location_photos
