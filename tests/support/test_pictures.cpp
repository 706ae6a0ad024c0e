/*
 * Makes images of known colours and encodes them in memory, so that a test can write them as
 * photos and later recognise them by colour in what the window shows.
 */
#include "test_pictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <cstdlib>
#include <stdexcept>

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
    // With an odd width blue gets the extra column: 5 wide is 2 red and 3 blue.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixelColor(x, y, Qt::red);
    return image;
}

QByteArray solidJpeg(QColor colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return encodeImage(image);
}

bool nearColour(QColor a, QColor b)
{
    // A channel may be off by up to 23: 255 against 232 passes, against 231 fails.
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}
