#pragma once

// Photos for the tests of the copies without a location: their metadata
// built byte by byte as cameras, phones, editors and news agencies' tools
// lay it out, or written by exiftool; what exiftool reads back; and the
// table-driven test that each kind of metadata gives its cases to.

#include "support/system.h"
#include "support/test_folder.h"
#include "support/tiff_maker.h"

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

enum class GpsPointer
{
    None,
    Ifd0,
    ExifIfd,
    ThumbnailIfd,        // IFD1, the second of the chain
    OutsideTiff,         // the latitude's values lie past the end
    InteroperabilityIfd, // below the EXIF IFD
    SubIfd,              // one of IFD0's SubIFDs
};

struct Exif
{
    bool bigEndian = false;
    GpsPointer gps = GpsPointer::Ifd0;
    // The thumbnail's JPEG has EXIF of its own, with a position.
    bool thumbnailPosition = false;
    // The latitude's values lie past the end, wherever the GPS IFD is.
    bool brokenGps = false;
    // The pointer to the IFD below the EXIF IFD or IFD0 as a SHORT.
    bool shortPointer = false;
    // An interoperability pointer past the end, as some cameras write it.
    bool brokenInteroperabilityPointer = false;
};

QByteArray exifSegment(const Exif& exif);

// The position both as attributes and as elements, as phones and editors
// write it, among properties that stay.
QByteArray xmpSegment(bool withPosition, bool extended = false);

// An extended XMP packet in two segments, the position cut in two between
// them, as a phone writes depth maps and the like that do not fit in one.
QByteArray extendedXmpSegments(bool withPosition, bool withPlace = false);
// One segment of the extended XMP packet that xmpSegment(…, true) names: the
// bytes at `offset` of a packet of `full` bytes.
QByteArray extendedXmpPart(std::uint32_t full, std::uint32_t offset, const QByteArray& part);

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
