/*
 * Builds test photos and reads back what a copy of them holds. The segment makers return finished
 * byte strings that callers join and hand to photo() or multiPicture(), which insert them right
 * after a fresh JPEG's start marker. A second group runs exiftool as a separate process, to write
 * tags into a file in the test's folder or to read them as JSON; most of these report a failed run
 * as a test failure and return an empty result. locationFreeCopyOf() applies the code under test
 * in memory, with no file written.
 */
#include "location_photos.h"

#include "photo/photo_location.h"
#include "platform/export_folder.h"
#include "support/jpeg_bytes.h"
#include "support/test_pictures.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <span>

namespace location_photos {

// Creates the IFDs first and fills them afterwards, so that a pointer can name an IFD that has no
// entries yet. The options decide which IFD gets the GPS pointer; the orientation, camera model,
// date, maker's block and thumbnail are there in all variants.
QByteArray exifSegment(const Exif& exif)
{
    TiffMaker tiff(exif.bigEndian);
    const int ifd0 = tiff.ifd();
    const int exifIfd = tiff.ifd();
    // -1 stands for an IFD that this variant does not have. Whenever `below` exists `gps` does
    // too, which the pointer from `below` to `gps` relies on.
    const int gps = exif.gps == GpsPointer::None ? -1 : tiff.ifd();
    const int below = exif.gps == GpsPointer::InteroperabilityIfd || exif.gps == GpsPointer::SubIfd
                          ? tiff.ifd()
                          : -1;
    const int ifd1 = tiff.ifd();
    // The call for the thumbnail's own EXIF leaves thumbnailPosition false, so the recursion ends
    // after one level.
    QByteArray thumbnail = encodeImage(redLeftBlueRight(16, 8));
    if (exif.thumbnailPosition)
        thumbnail = afterStart(thumbnail, exifSegment({.bigEndian = exif.bigEndian}));
    const int thumbnailData = tiff.blob(thumbnail);

    tiff.ascii(ifd0, 0x0110, model);
    // Orientation 6, a quarter turn, differs from the default of 1, so a copy that lost it can be
    // told apart.
    tiff.shorts(ifd0, 0x0112, {6});
    if (exif.gps == GpsPointer::SubIfd) {
        // 3 and 4 are the TIFF field types SHORT and LONG.
        tiff.pointer(ifd0, 0x014A, below, exif.shortPointer ? 3 : 4);
        tiff.shorts(below, 0x0103, {7});
    }
    tiff.pointer(ifd0, 0x8769, exifIfd);
    if (exif.gps == GpsPointer::Ifd0 || exif.gps == GpsPointer::OutsideTiff)
        tiff.pointer(ifd0, 0x8825, gps);
    // IFD1 hangs on the chain, not on a tag: its offset goes into the next-IFD field of IFD0.
    tiff.link(ifd0, ifd1);
    tiff.ascii(exifIfd, 0x9003, takenAt);
    // The maker's block names its own offset, as its IFDs would.
    QByteArray note = makerNote;
    // Four more bytes after the 12 of makerNote, in the TIFF's own byte order. If an edit moved
    // the EXIF IFD, this number would no longer match its place.
    note += tiff.encoded(4, tiff.offsetOf(exifIfd));
    tiff.undefined(exifIfd, 0x927C, note);
    if (exif.gps == GpsPointer::ExifIfd)
        tiff.pointer(exifIfd, 0x8825, gps);
    // 0x00FFFF00 is 16,776,960, far past the 65,535 bytes that a segment's length field can
    // express. Not to be combined with InteroperabilityIfd, which would add the same tag a second
    // time.
    if (exif.brokenInteroperabilityPointer)
        tiff.longs(exifIfd, 0xA005, {0x00FFFF00});
    if (exif.gps == GpsPointer::InteroperabilityIfd) {
        tiff.pointer(exifIfd, 0xA005, below, exif.shortPointer ? 3 : 4);
        tiff.ascii(below, 0x0001, "R98");
    }
    if (below >= 0)
        tiff.pointer(below, 0x8825, gps);
    if (exif.gps != GpsPointer::None) {
        tiff.bytes(gps, 0x0000, {2, 3, 0, 0});
        tiff.ascii(gps, 0x0001, "N");
        // Degrees, minutes and seconds as numerator and denominator pairs: 35/1, 39/1 and
        // 1234567/100000, which is 12.34567 seconds. This has to stay the third entry, because the
        // broken variants patch it by position.
        tiff.rationals(gps, 0x0002, {35, 1, 39, 1, latitudeSeconds, 100000});
        tiff.ascii(gps, 0x0003, "E");
        tiff.rationals(gps, 0x0004, {139, 1, 44, 1, longitudeSeconds, 100000});
    }
    tiff.shorts(ifd1, 0x0103, {6});
    tiff.pointer(ifd1, 0x0201, thumbnailData);
    // Measured after any EXIF went into the thumbnail, so the length covers that too.
    tiff.longs(ifd1, 0x0202, {static_cast<std::uint32_t>(thumbnail.size())});
    if (exif.gps == GpsPointer::ThumbnailIfd)
        tiff.pointer(ifd1, 0x8825, gps);

    QByteArray body = tiff.tiff();
    // Patched in the finished bytes, since offsets are settled by then. brokenGps needs a GPS IFD,
    // so it cannot go with GpsPointer::None. The sum skips the 2-byte entry count, two 12-byte
    // entries, then tag, type and count (8 bytes): with the IFD at 100 the value offset is at 134.
    if (exif.gps == GpsPointer::OutsideTiff || exif.brokenGps) {
        // The latitude's value offset, in the GPS IFD's third entry, past the end.
        const qsizetype entry = tiff.offsetOf(gps) + 2 + 2 * 12 + 8;
        body.replace(entry, 4, tiff.encoded(4, 0x00FFFF00));
    }
    return segment(0xE1, exifPayload(body));
}

QByteArray xmpSegment(bool withPosition, bool extended)
{
    // The rdf:Description tag is left open here, so the optional attributes can follow until the
    // ">" is added.
    QByteArray xml = R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:exif="http://ns.adobe.com/exif/1.0/"
    xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="3")";
    // One attribute in double quotes and one in single quotes, as XML allows both.
    if (withPosition)
        xml += "\n    exif:GPSLatitude=\"" + xmpLatitude + "\" exif:GPSVersionID='2.3.0.0'";
    // This GUID has to equal the one in extendedXmpPart(), as it ties the extended packet to this
    // one.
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
    // The length is given because the header ends in a zero byte, which a plain C string would
    // lose: 28 characters and the zero make 29.
    return segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + xml);
}

QByteArray extendedXmpSegments(bool withPosition, bool withPlace)
{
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
    // Cuts inside a word, so that neither segment holds it whole: "Test" and "city" with a place,
    // otherwise "GPSLa" and "titude>". With both flags set the cut is in the city, and the
    // latitude stays whole in the first segment.
    const qsizetype half =
        withPlace ? xml.indexOf("Testcity") + 4 : xml.indexOf("GPSLatitude>") + 5;
    const auto full = static_cast<std::uint32_t>(xml.size());
    return extendedXmpPart(full, 0, xml.left(half)) +
           extendedXmpPart(full, static_cast<std::uint32_t>(half), xml.mid(half));
}

// A part's data follows 75 bytes of header: the name with its zero (35), the GUID (32), the full
// size (4) and the offset (4). The two numbers are big endian whatever the byte order of the
// photo's EXIF.
QByteArray extendedXmpPart(std::uint32_t full, std::uint32_t offset, const QByteArray& part)
{
    const TiffMaker bigEndian(true);
    return segment(0xE1, QByteArray("http://ns.adobe.com/xmp/extension/\0", 35) +
                             "0123456789ABCDEF0123456789ABCDEF" + bigEndian.encoded(4, full) +
                             bigEndian.encoded(4, offset) + part);
}

// A marker byte, record, dataset number and a 2-byte size come before the data: (2, 90,
// "Testcity") gives 1C 02 5A 00 08 and eight letters, 13 bytes. Data must stay below 32,768 bytes,
// as the size's top bit marks an extended dataset.
QByteArray iptcDataset(std::uint8_t record, std::uint8_t dataset, const QByteArray& data)
{
    const TiffMaker bigEndian(true);
    return QByteArray("\x1C", 1) + static_cast<char>(record) + static_cast<char>(dataset) +
           bigEndian.encoded(2, static_cast<std::uint32_t>(data.size())) + data;
}

QByteArray iptcPlace()
{
    // The second city comes after another dataset, so removing the first match, or a run of
    // neighbours, would leave it behind.
    return iptcDataset(2, 90, "Testcity") + iptcDataset(2, 92, "Testsub") +
           iptcDataset(2, 90, "Testcity") + iptcDataset(2, 95, "Testprov") +
           iptcDataset(2, 100, "XQZ") + iptcDataset(2, 101, "Testland") +
           iptcDataset(2, 26, "XQZ-01") + iptcDataset(2, 27, "Testcontent");
}

QByteArray iptcKept()
{
    // The version is a binary 16-bit 4, hence the explicit length for a value that starts with a
    // zero.
    return iptcDataset(2, 0, QByteArray("\0\4", 2)) + iptcDataset(2, 25, "one") +
           iptcDataset(2, 25, "two") + iptcDataset(2, 120, "A caption");
}

QByteArray resource(std::uint16_t id, const QByteArray& data, const QByteArray& name)
{
    const TiffMaker bigEndian(true);
    // The length byte counts towards the even size. An empty name becomes two zero bytes, and "ab"
    // takes four: length, two letters, pad. A name can have at most 255 bytes.
    QByteArray pascal = static_cast<char>(name.size()) + name;
    if (pascal.size() % 2 != 0)
        pascal += '\0';
    // The size field holds the data's real size without the pad: three bytes of data are announced
    // as 3 and take up 4.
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

// Takes the same bytes as iptcResource(), or even the "current" digest would not match. Flipping
// one bit of the MD5 makes a stale digest that is sure to differ and still has 16 bytes.
QByteArray iptcDigest(const QByteArray& datasets, bool current)
{
    QByteArray digest = QCryptographicHash::hash(datasets, QCryptographicHash::Md5);
    if (!current)
        digest[0] = static_cast<char>(digest[0] ^ 1);
    return resource(0x0425, digest);
}

QByteArray photoshopSegment(const QByteArray& resources)
{
    return segment(0xED, QByteArray("Photoshop 3.0\0", 14) + resources);
}

QByteArray xmpPlaceSegment()
{
    // Rating, headline and creator tool name no place. The headline shares its namespace with the
    // city, so properties have to be told apart by name and not by prefix alone.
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
    return segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + xml);
}

QByteArray photo(const QByteArray& segments)
{
    return afterStart(encodeImage(redLeftBlueRight()), segments);
}

// Encodes the same picture as photo(), so the result can be compared with the tail of such a
// photo. Segments inserted after the start marker come before these bytes and do not change them.
QByteArray pictureData()
{
    const QByteArray jpeg = encodeImage(redLeftBlueRight());
    return jpeg.mid(jpeg.indexOf("\xFF\xDA"));
}

// The index has a fixed size whatever the three numbers are, because they are stored as four bytes
// each. multiPicture() depends on this.
QByteArray mpfSegment(std::uint32_t firstSize, std::uint32_t secondSize, std::uint32_t second)
{
    TiffMaker tiff(true);
    const int index = tiff.ifd();
    tiff.undefined(index, 0xB000, "0100");
    tiff.longs(index, 0xB001, {2});
    // Two entries of 16 bytes: attributes, size, offset, and a last field left at zero. The first
    // picture's offset is zero by the format's rule; the second's counts from the MPF's TIFF
    // header, not from the start of the file.
    const QByteArray entries = tiff.encoded(4, 0x20030000) + tiff.encoded(4, firstSize) +
                               tiff.encoded(4, 0) + tiff.encoded(4, 0) +
                               tiff.encoded(4, 0x00020002) + tiff.encoded(4, secondSize) +
                               tiff.encoded(4, second) + tiff.encoded(4, 0);
    tiff.undefined(index, 0xB002, entries);
    return segment(0xE2, QByteArray("MPF\0", 4) + tiff.tiff());
}

QByteArray multiPicture(const QByteArray& before, const QByteArray& second, const QByteArray& after)
{
    const QByteArray jpeg = encodeImage(redLeftBlueRight());
    // The index must state a size that includes itself, so a dummy one is measured first.
    const qsizetype mpfSize = mpfSegment(0, 0, 0).size();
    const auto firstSize =
        static_cast<std::uint32_t>(jpeg.size() + before.size() + mpfSize + after.size());
    // Where the MPF's TIFF header lies in the file: 2 bytes of start marker, `before`, then
    // marker, length and "MPF\0" (8). If `before` has 100 bytes and the first picture ends at
    // 1190, the header is at 110 and the second picture's offset is 1080.
    const auto header = static_cast<std::uint32_t>(2 + before.size() + 8);
    const QByteArray mpf =
        mpfSegment(firstSize, static_cast<std::uint32_t>(second.size()), firstSize - header);
    return afterStart(jpeg, before + mpf + after) + second;
}

// The offsets count from the start of the file, so they hold only while `jpeg` keeps its length.
// The header and its one entry take 12 bytes each: after a JPEG of 1000 bytes the IPTC starts at
// 1024. The closing 12 bytes repeat the start, 1000, for readers that come from the file's end.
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
    // The wait also fails when the program could not be started. The exit code means something
    // only after a normal exit, so that is checked first.
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0)
        return true;
    ADD_FAILURE() << "exiftool failed (scripts/setup.sh test installs it): "
                  << process.readAllStandardError().toStdString();
    return false;
}

std::optional<QJsonObject> tagsOf(const fs::path& file)
{
    if (onWindows)
        return std::nullopt;
    QProcess process;
    // JSON output, duplicate tags included, names prefixed with their specific group, and plain
    // numbers instead of formatted text.
    process.start(QStringLiteral("exiftool"),
                  {"-j", "-a", "-G1", "-n", QString::fromStdString(file.string())});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "exiftool cannot read " << file << " (scripts/setup.sh test installs it)";
        return std::nullopt;
    }
    // exiftool prints an array with one object per file, here a single one.
    QJsonObject tags = QJsonDocument::fromJson(process.readAllStandardOutput())[0].toObject();
    // keys() returns a list of its own, so removing entries inside the loop is fine. What goes
    // would differ between a photo and its copy without the metadata having changed.
    for (const QString& key : tags.keys())
        if (key.startsWith("System:") || key.startsWith("ExifTool:ExifToolVersion") ||
            key == "SourceFile")
            tags.remove(key);
    return tags;
}

// Takes keys from both tagsOf() and laterPictureTagsOf(). "Doc2:IPTC2:City" first loses its
// document, then its block number, and is looked up as "IPTC:City".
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
    // The prefix covers the fields of LocationShown and LocationCreated, which exiftool flattens
    // into names such as LocationShownCity.
    return name.contains("GPS", Qt::CaseInsensitive) || names.contains(name) ||
           name.startsWith("XMP-iptcExt:Location");
}

std::optional<QJsonObject> laterPictureTagsOf(const fs::path& file)
{
    if (onWindows)
        return std::nullopt;
    QProcess process;
    // -ee makes exiftool go into the embedded pictures, and -G3:1 puts the document in front of
    // the group, as in "Doc1:IPTC:City".
    process.start(QStringLiteral("exiftool"),
                  {"-j", "-a", "-ee", "-G3:1", "-n", QString::fromStdString(file.string())});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "exiftool cannot read " << file;
        return std::nullopt;
    }
    QJsonObject tags = QJsonDocument::fromJson(process.readAllStandardOutput())[0].toObject();
    // Tags of the first picture carry no "Doc" prefix and are dropped. A file with a single
    // picture gives an empty object, not nullopt.
    for (const QString& key : tags.keys())
        if (!key.startsWith("Doc"))
            tags.remove(key);
    return tags;
}

std::pair<QString, QString> iptcDigestsOf(const fs::path& file)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"), {"-j", "-Photoshop:IPTCDigest", "-CurrentIPTCDigest",
                                               QString::fromStdString(file.string())});
    process.waitForFinished(60000);
    const QJsonObject tags = QJsonDocument::fromJson(process.readAllStandardOutput())[0].toObject();
    // A digest missing from the output becomes an empty string.
    return {tags.value("IPTCDigest").toString(), tags.value("CurrentIPTCDigest").toString()};
}

bool writeWithExiftool(const fs::path& file, const QStringList& tags)
{
    // Without -overwrite_original exiftool would leave a backup of the old file beside the new
    // one.
    QStringList arguments{"-q", "-overwrite_original"};
    arguments += tags;
    arguments += QString::fromStdString(file.string());
    return exiftool(arguments);
}

QByteArray exiftoolPhoto(const TestFolder& folder, const QStringList& tags)
{
    const fs::path file = folder.write("source.jpg", encodeImage(redLeftBlueRight()));
    // The failure is already reported by exiftool(), so the caller just gets an empty photo.
    if (!writeWithExiftool(file, tags))
        return {};
    return folder.read("source.jpg");
}

QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed gives the same picture in each run.
    std::uint32_t state = 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The product wraps at 32 bits on purpose. The shift drops the low bits, which repeat
            // after short cycles, and leaves 24 bits of colour: the first state, 1015568748, gives
            // the pixel 0x3C8859.
            state = state * 1664525 + 1013904223;
            image.setPixel(x, y, state >> 8);
        }
    return image;
}

QByteArray photoshopBlockPhoto(const TestFolder& folder, const QStringList& tags)
{
    // A file of its own, because "<=" in the tag makes exiftool read the thumbnail from a path.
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
    // Set while the buffer is still closed, since setData() does nothing on an open one;
    // QImageReader opens it for reading itself.
    file.setData(jpeg);
    return QImageReader(&file).transformation();
}

QByteArray locationFreeCopyOf(const QByteArray& file)
{
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()),
                                              static_cast<std::size_t>(file.size()));
    // No edit means that there is nothing to take out, and the file comes back byte for byte.
    const auto edit = photo::withoutLocation(bytes);
    if (!edit)
        return file;
    // The edit gives new bytes for the first `replaced` bytes and patches for what follows. The
    // tail is copied because `bytes` is a read-only view of `file`. With 5000 bytes, 1200 replaced
    // by 900, the tail has 3800 and the copy 4700.
    std::vector<std::uint8_t> rest(bytes.begin() + static_cast<std::ptrdiff_t>(edit->replaced),
                                   bytes.end());
    // `rest` starts in the middle of the file, so the patches also need the offset of its first
    // byte.
    platform::applyPatches(edit->patches, edit->replaced, rest);
    QByteArray copy(reinterpret_cast<const char*>(edit->bytes.data()),
                    static_cast<qsizetype>(edit->bytes.size()));
    return copy + QByteArray(reinterpret_cast<const char*>(rest.data()),
                             static_cast<qsizetype>(rest.size()));
}

} // namespace location_photos
