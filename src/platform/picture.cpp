#include "picture.h"

#include "native_names.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Larger than any camera makes; a header that claims more is refused before
// anything is allocated.
constexpr int maxSide = 40000;

// What the JPEG decoder must hold whatever size it decodes at.
constexpr double maxWholePictureBytes = 1024.0 * 1024 * 1024;

bool swapsSides(QImageIOHandler::Transformations t)
{
    return t.testFlag(QImageIOHandler::TransformationRotate90);
}

// A progressive JPEG, or one whose first scan leaves out components, is
// decoded from the coefficients of the whole picture, held in memory at full
// size even when a small picture is asked for: a few bytes that claim
// 30000x30000 would take gigabytes. Gives the bytes of those coefficients, or
// 0 when the file is decoded row by row or is no JPEG (the decoder judges it).
double wholePictureBytes(QFile& file)
{
    const auto byteAt = [&](qint64 at, int count) -> QByteArray {
        if (!file.seek(at))
            return {};
        QByteArray bytes = file.read(count);
        return bytes.size() == count ? bytes : QByteArray();
    };
    const auto u8 = [](const QByteArray& b, int i) { return static_cast<unsigned char>(b[i]); };
    const auto u16 = [&](const QByteArray& b, int i) { return u8(b, i) << 8 | u8(b, i + 1); };

    if (byteAt(0, 2) != QByteArray("\xFF\xD8", 2))
        return 0;
    bool progressive = false;
    int components = 0;
    double samplesPerPixel = 0;
    double pixels = 0;
    qint64 at = 2;
    for (int segment = 0; segment < 10000; ++segment) {
        const QByteArray head = byteAt(at, 4);
        if (head.isEmpty() || u8(head, 0) != 0xFF)
            return 0;
        const int marker = u8(head, 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        const int length = u16(head, 2);
        if (length < 2)
            return 0;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            const QByteArray sof = byteAt(at + 4, length - 2);
            if (sof.size() < 6)
                return 0;
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            pixels = static_cast<double>(u16(sof, 1)) * u16(sof, 3);
            components = u8(sof, 5);
            if (sof.size() < 6 + 3 * components)
                return 0;
            int hMax = 1;
            int vMax = 1;
            double blocks = 0;
            for (int c = 0; c < components; ++c) {
                const int h = u8(sof, 7 + 3 * c) >> 4;
                const int v = u8(sof, 7 + 3 * c) & 0x0F;
                hMax = std::max(hMax, h);
                vMax = std::max(vMax, v);
                blocks += h * v;
            }
            samplesPerPixel = blocks / (hMax * vMax);
        } else if (marker == 0xDA) {
            const QByteArray sos = byteAt(at + 4, 1);
            if (sos.isEmpty() || components == 0)
                return 0;
            const bool wholePicture = progressive || u8(sos, 0) < components;
            return wholePicture ? pixels * samplesPerPixel * 2 : 0; // 2 bytes a coefficient
        } else if (marker == 0xD9) {
            return 0;
        }
        at += 2 + length;
    }
    return 0;
}

} // namespace

QImage loadPicture(const QString& name, QSize box)
{
    // Opened by its bytes: a name need not be valid UTF-8 here. Non-blocking,
    // so that a named pipe in a photo's place cannot hang the window.
    const int fd = ::open(nameToNative(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    // The content decides the format, as it does for a browser.
    const double held = wholePictureBytes(file);
    if (held > maxWholePictureBytes || !file.seek(0))
        return {};
    QImageReader reader(&file);
    // The default limit refuses a full decode of large camera photos; the
    // reader decodes at the box size, so a generous limit costs nothing.
    reader.setAllocationLimit(1024);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide)
        return {};

    // The scaled size applies before the turn: ask for the sides swapped when
    // the turn will swap them back.
    const bool swapped = swapsSides(reader.transformation());
    reader.setScaledSize(swapped ? box.transposed() : box);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.size() != box)
        image = image.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace platform
