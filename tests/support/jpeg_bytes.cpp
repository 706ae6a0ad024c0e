/*
 * Builds test JPEGs by splicing metadata into an existing one or by overwriting its stated size.
 * The EXIF makers share one path: TiffMaker lays out a TIFF structure, exifPayload names it,
 * segment adds marker and length, and afterStart inserts the result. The input array is left as it
 * was and a changed copy is returned.
 */
#include "jpeg_bytes.h"

#include "tiff_maker.h"

#include <stdexcept>

namespace {

constexpr std::uint16_t orientationTag = 0x0112;

} // namespace

QByteArray segment(unsigned char marker, const QByteArray& payload)
{
    // The length field counts its own two bytes but not the marker: a payload of 6 bytes gives 8,
    // written 00 08. A payload may hold at most 65533 bytes to fit.
    const auto length = static_cast<int>(payload.size()) + 2;
    return QByteArray("\xFF", 1) + static_cast<char>(marker) + static_cast<char>(length >> 8) +
           static_cast<char>(length & 0xFF) + payload;
}

QByteArray afterStart(const QByteArray& jpeg, const QByteArray& segments)
{
    return jpeg.left(2) + segments + jpeg.mid(2);
}

QByteArray exifPayload(const QByteArray& tiff)
{
    // The explicit size keeps both zero bytes, at which a plain C string would end.
    return QByteArray("Exif\0\0", 6) + tiff;
}

QByteArray orientationTiff(int orientation)
{
    TiffMaker tiff(true);
    const int ifd0 = tiff.ifd();
    tiff.shorts(ifd0, orientationTag, {static_cast<std::uint32_t>(orientation)});
    return tiff.tiff();
}

QByteArray withOrientation(const QByteArray& jpeg, int orientation)
{
    // These follow the TIFF structure inside the segment's length, so a reader that skips by
    // length passes them, while one that searches for markers stops here.
    const QByteArray markerLike("\xFF\xD8\xFF\xD9\xFF\xDA", 6);
    return afterStart(jpeg, segment(0xE1, exifPayload(orientationTiff(orientation) + markerLike)));
}

QByteArray withExifThumbnail(const QByteArray& jpeg, int orientation, const QByteArray& thumbnail)
{
    TiffMaker tiff(true);
    const int ifd0 = tiff.ifd();
    const int ifd1 = tiff.ifd(); // the thumbnail's
    const int data = tiff.blob(thumbnail);
    tiff.shorts(ifd0, orientationTag, {static_cast<std::uint32_t>(orientation)});
    tiff.link(ifd0, ifd1);
    tiff.pointer(ifd1, 0x0201, data); // where the thumbnail's JPEG begins
    tiff.longs(ifd1, 0x0202, {static_cast<std::uint32_t>(thumbnail.size())});
    return afterStart(jpeg, segment(0xE1, exifPayload(tiff.tiff())));
}

QByteArray withPosition(const QByteArray& jpeg)
{
    TiffMaker tiff(true);
    const int ifd0 = tiff.ifd();
    const int gps = tiff.ifd();
    tiff.pointer(ifd0, 0x8825, gps);
    tiff.ascii(gps, 0x0001, "N"); // GPSLatitudeRef
    return afterStart(jpeg, segment(0xE1, exifPayload(tiff.tiff())));
}

QByteArray withProfile(const QByteArray& jpeg, const QByteArray& profile, qsizetype pieceBytes)
{
    // Rounds up: 65520 bytes in pieces of 65519 make two, the second of one byte. The count is
    // stored in one byte, so it must stay within 255. An empty profile adds no segment.
    const auto pieces = static_cast<int>((profile.size() + pieceBytes - 1) / pieceBytes);
    QByteArray segments;
    for (int piece = 0; piece < pieces; ++piece)
        segments += segment(0xE2, QByteArray("ICC_PROFILE\0", 12) + static_cast<char>(piece + 1) +
                                      static_cast<char>(pieces) +
                                      profile.mid(piece * pieceBytes, pieceBytes));
    return afterStart(jpeg, segments);
}

QByteArray withFrameSize(const QByteArray& jpeg, int width, int height)
{
    QByteArray out = jpeg;
    qsizetype i = 2;
    while (i + 9 < out.size()) {
        if (static_cast<unsigned char>(out[i]) != 0xFF)
            throw std::runtime_error("no marker where one belongs");
        const auto marker = static_cast<unsigned char>(out[i + 1]);
        const int length =
            (static_cast<unsigned char>(out[i + 2]) << 8) | static_cast<unsigned char>(out[i + 3]);
        // C4, C8 and CC lie in the range of the frame markers but start no frame.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Height comes before width, high byte first: 300 becomes 01 2C. The coded picture
            // data keep their real size.
            out[i + 5] = static_cast<char>((height >> 8) & 0xFF);
            out[i + 6] = static_cast<char>(height & 0xFF);
            out[i + 7] = static_cast<char>((width >> 8) & 0xFF);
            out[i + 8] = static_cast<char>(width & 0xFF);
            return out;
        }
        i += 2 + length;
    }
    throw std::runtime_error("no frame header");
}
