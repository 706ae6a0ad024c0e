// The copies' XMP: positions and places blanked, as attributes and as
// elements, in the extended XMP too.

#include "location_photos.h"
#include "support/case_name.h"
#include "support/jpeg_bytes.h"
#include "support/test_pictures.h"

#include <gtest/gtest.h>

namespace location_photos {

namespace {

// The standard XMP segment's packet under another header.
QByteArray underHeader(const QByteArray& header)
{
    const QByteArray standard = xmpSegment(true);
    const QByteArray packet = standard.mid(4 + 29);
    return segment(0xE1, header + packet);
}

// An extended packet with a position, in parts at the offsets given; a part
// of blanks laid over the position where `blanked`.
QByteArray extendedParts(bool gap, bool blanked)
{
    const QByteArray xml = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                           "<rdf:Description rdf:about=\"\" "
                           "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"><exif:GPSLatitude>" +
                           xmpLatitude +
                           "</exif:GPSLatitude></rdf:Description></rdf:RDF></x:xmpmeta>";
    const auto full = static_cast<std::uint32_t>(xml.size());
    const qsizetype from = xml.indexOf("<exif:GPSLatitude>");
    const qsizetype to = xml.indexOf("</rdf:Description>");
    QByteArray parts = extendedXmpPart(full, 0, xml.left(from + 4));
    if (!gap)
        parts += extendedXmpPart(full, static_cast<std::uint32_t>(from + 4), xml.mid(from + 4));
    if (blanked)
        parts +=
            extendedXmpPart(full, static_cast<std::uint32_t>(from), QByteArray(to - from, ' '));
    return parts;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Xmp, LocationFreeCopy,
    ::testing::ValuesIn(casesHere<PositionCase>({
        {"xmp only", [](const TestFolder&) { return photo(xmpSegment(true)); },
         Kept::AllButPosition},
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
        {"xmp without a position", [](const TestFolder&) { return photo(xmpSegment(false)); },
         Kept::Everything},
        {"written by exiftool, xmp only",
         [](const TestFolder& folder) {
             return exiftoolPhoto(folder,
                                  {"-XMP-exif:GPSLatitude=35.652345",
                                   "-XMP-exif:GPSLongitude=139.745432", "-XMP-xmp:Rating=3"});
         },
         Kept::AllButPosition, Systems::Posix},
        {"xmp place attributes and elements",
         [](const TestFolder&) { return photo(xmpPlaceSegment()); }, Kept::AllButPosition},
        // Tools that read positions take XMP under any of these.
        {"xmp under the header XMP",
         [](const TestFolder&) { return photo(underHeader(QByteArray("XMP\0", 4))); },
         Kept::AllButPosition},
        {"xmp under its header with a blank for its nul",
         [](const TestFolder&) { return photo(underHeader("http://ns.adobe.com/xap/1.0/ ")); },
         Kept::AllButPosition},
        {"xmp under another maker's header",
         [](const TestFolder&) { return photo(underHeader(QByteArray("MYAPP\0", 6))); },
         Kept::AllButPosition},
        // Readers join the parts from offset 0, each where the last ended: a
        // part laid over the position hides it from nobody, and parts that do
        // not join up cannot be read one way only. Everything goes; the
        // orientation stays.
        {"extended xmp with a part of blanks laid over its position",
         [](const TestFolder&) {
             return photo(exifSegment({.gps = GpsPointer::None}) + xmpSegment(false, true) +
                          extendedParts(false, true));
         },
         Kept::OrientationOnly},
        {"extended xmp with a part missing",
         [](const TestFolder&) {
             return photo(exifSegment({.gps = GpsPointer::None}) + xmpSegment(false, true) +
                          extendedParts(true, false));
         },
         Kept::OrientationOnly},
        {"extended xmp with a place",
         [](const TestFolder&) {
             return photo(xmpSegment(false, true) + extendedXmpSegments(false, true));
         },
         Kept::AllButPosition},
    })),
    CaseName());

} // namespace location_photos
