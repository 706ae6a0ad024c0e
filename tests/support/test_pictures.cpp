#include "test_pictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <cstdlib>
#include <stdexcept>

namespace {

void put16(QByteArray& out, int value)
{
    out.append(static_cast<char>((value >> 8) & 0xFF));
    out.append(static_cast<char>(value & 0xFF));
}

void put32(QByteArray& out, quint32 value)
{
    put16(out, static_cast<int>(value >> 16));
    put16(out, static_cast<int>(value & 0xFFFF));
}

} // namespace

QByteArray encodeImage(const QImage& image, const char* format, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        throw std::runtime_error("cannot encode");
    return bytes;
}

QImage redLeftBlueRight(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixelColor(x, y, Qt::red);
    return image;
}

namespace {

QByteArray withExif(const QByteArray& jpeg, const QByteArray& tiff)
{
    QByteArray app1("\xFF\xE1", 2);
    put16(app1, 2 + 6 + static_cast<int>(tiff.size()));
    app1.append(QByteArray("Exif\0\0", 6));
    app1.append(tiff);
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

} // namespace

QByteArray withProfile(const QByteArray& jpeg, const QByteArray& profile, qsizetype pieceBytes)
{
    const auto pieces = static_cast<int>((profile.size() + pieceBytes - 1) / pieceBytes);
    QByteArray segments;
    for (int piece = 0; piece < pieces; ++piece) {
        const QByteArray data = profile.mid(piece * pieceBytes, pieceBytes);
        segments.append("\xFF\xE2", 2);
        put16(segments, 2 + 14 + static_cast<int>(data.size()));
        segments.append(QByteArray("ICC_PROFILE\0", 12));
        segments.append(static_cast<char>(piece + 1));
        segments.append(static_cast<char>(pieces));
        segments.append(data);
    }
    return jpeg.left(2) + segments + jpeg.mid(2);
}

QByteArray withPosition(const QByteArray& jpeg)
{
    QByteArray tiff("MM\0*\0\0\0\x08", 8);                         // IFD0 right after the header
    tiff.append(QByteArray("\0\x01\x88\x25\0\x04\0\0\0\x01", 10)); // GPSInfo, one LONG:
    tiff.append(QByteArray("\0\0\0\x1A\0\0\0\0", 8));              // at 26; no next IFD
    tiff.append(QByteArray("\0\x01\0\x01\0\x02\0\0\0\x02N\0\0\0", 14)); // GPSLatitudeRef
    tiff.append(QByteArray("\0\0\0\0", 4));
    return withExif(jpeg, tiff);
}

QByteArray withOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray tiff("MM\0*", 4);
    tiff.append(QByteArray("\0\0\0\x08", 4)); // first IFD right after the header
    put16(tiff, 1);                           // one entry
    put16(tiff, 0x0112);                      // Orientation
    put16(tiff, 3);                           // SHORT
    tiff.append(QByteArray("\0\0\0\x01", 4)); // one value
    put16(tiff, orientation);
    put16(tiff, 0);
    tiff.append(QByteArray("\0\0\0\0", 4)); // no next IFD
    tiff.append(QByteArray("\xFF\xD8\xFF\xD9\xFF\xDA", 6));

    return withExif(jpeg, tiff);
}

QByteArray withExifThumbnail(const QByteArray& jpeg, int orientation, const QByteArray& thumbnail)
{
    QByteArray tiff("MM\0*", 4);
    put32(tiff, 8); // the picture's IFD right after the header
    put16(tiff, 1);
    put16(tiff, 0x0112); // Orientation, one SHORT
    put16(tiff, 3);
    put32(tiff, 1);
    put16(tiff, orientation);
    put16(tiff, 0);
    put32(tiff, 26); // the thumbnail's IFD follows
    put16(tiff, 2);
    put16(tiff, 0x0201); // where the thumbnail's JPEG begins, one LONG
    put16(tiff, 4);
    put32(tiff, 1);
    put32(tiff, 56);
    put16(tiff, 0x0202); // its length
    put16(tiff, 4);
    put32(tiff, 1);
    put32(tiff, static_cast<quint32>(thumbnail.size()));
    put32(tiff, 0);
    tiff.append(thumbnail);
    return withExif(jpeg, tiff);
}

bool nearColour(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}
