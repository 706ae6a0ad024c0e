#include "picture.h"

#include "native_names.h"
#include "unique_fd.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

// More than any camera takes in one shot. A header that claims more is
// refused before anything is decoded: a progressive file holds all its
// coefficients in memory, several bytes a pixel.
constexpr qint64 maxPixels = 250'000'000;

// The Huffman coder spends at least one bit on every 8x8 block, so a file
// cannot describe more than 512 pixels a byte. A header that claims more
// belongs to a damaged file whose decode would only paint grey, slowly.
constexpr qint64 maxPixelsPerByte = 512;

bool swapsSides(QImageIOHandler::Transformations t)
{
    return t.testFlag(QImageIOHandler::TransformationRotate90);
}

// Walks the JPEG's markers from SOI to EOI. False for anything that is no
// JPEG and for a file that ends before its picture does: the decoder would
// show such a file grey from the cut on, without a word.
bool isCompleteJpeg(const uchar* data, qint64 size)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    qint64 pos = 2;
    for (;;) {
        // Bytes between segments are tolerated, as the decoder does.
        const auto* ff = static_cast<const uchar*>(
            std::memchr(data + pos, 0xFF, static_cast<std::size_t>(size - pos)));
        if (ff == nullptr)
            return false;
        pos = ff - data;
        while (pos < size && data[pos] == 0xFF)
            ++pos;
        if (pos >= size)
            return false;
        const uchar marker = data[pos++];
        if (marker == 0xD9)
            return true;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (pos + 2 > size)
            return false;
        const qint64 length = (qint64{data[pos]} << 8) | data[pos + 1];
        if (length < 2)
            return false;
        pos += length;
        if (pos > size)
            return false;
        if (marker != 0xDA)
            continue;
        // Entropy-coded data runs to the next marker: an 0xFF that is neither
        // a stuffed zero nor a restart marker.
        for (;;) {
            ff = static_cast<const uchar*>(
                std::memchr(data + pos, 0xFF, static_cast<std::size_t>(size - pos)));
            if (ff == nullptr)
                return false;
            pos = ff - data;
            if (pos + 1 >= size)
                return false;
            const uchar next = data[pos + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                pos += 2;
            else if (next == 0xFF)
                pos += 1;
            else
                break;
        }
    }
}

} // namespace

QImage loadPicture(const QString& name, QSize box)
{
    // Opened by its bytes: a name need not be valid UTF-8 here. Not blocking,
    // so a pipe put in a photo's place cannot stall the window.
    UniqueFd fd(::open(nameToNative(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.isOpen())
        return {};
    struct stat status = {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
        return {};
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {};
    fd.release(); // the file closes it from here
    const qint64 fileSize = status.st_size;
    uchar* bytes = file.map(0, fileSize);
    const bool complete = bytes != nullptr && isCompleteJpeg(bytes, fileSize);
    if (bytes != nullptr)
        file.unmap(bytes);
    if (!complete)
        return {};

    QImageReader reader(&file, "jpeg");
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!size.isValid())
        return {};
    const qint64 pixels = qint64{size.width()} * size.height();
    if (pixels > maxPixels || pixels > maxPixelsPerByte * fileSize)
        return {};

    // Decoded at about the box size, a camera photo needs a fraction of the
    // memory and time of a full decode; Qt's default allocation limit would
    // refuse the full decode of an 8000x6000 photo anyway. The scaled size
    // applies before the turn: ask for the sides swapped when the turn will
    // swap them back.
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
