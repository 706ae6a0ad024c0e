#include "picture.h"

#include "native.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>
#include <jpeglib.h>
// after jpeglib.h
#include <jerror.h>
#include <vector>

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

// How a JPEG file ends, as its markers tell.
enum class JpegEnd
{
    Complete,    // at its end-of-image marker
    InFinalScan, // inside the data of the scan that completes the picture,
                 // without an end marker: whether that data is whole, only
                 // the decoder can tell
    Short,       // anywhere else: no JPEG, or cut before its picture is
};

// Which part of the picture the scans so far have carried. A sequential
// frame is whole once every component has had its scan; a progressive one
// once every coefficient of every component is refined to its last bit.
class ScanCoverage
{
public:
    // The frame header's payload (after the length). False for a frame that
    // the check below cannot judge.
    bool startFrame(uchar marker, const uchar* payload, qint64 length)
    {
        // Huffman-coded frames only: baseline, extended and progressive.
        if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2)
            return false;
        progressive_ = marker == 0xC2;
        if (length < 6)
            return false;
        const int count = payload[5];
        if (count == 0 || length < 6 + 3 * qint64{count})
            return false;
        components_.clear();
        for (int i = 0; i < count; ++i) {
            Component component{payload[6 + 3 * i], {}};
            component.lowestBit.fill(unreached);
            components_.push_back(component);
        }
        return true;
    }

    // A scan header's payload (after the length).
    bool addScan(const uchar* payload, qint64 length)
    {
        if (components_.empty() || length < 1)
            return false;
        const int count = payload[0];
        if (length < 1 + 2 * qint64{count} + 3)
            return false;
        const int first = payload[1 + 2 * count];
        const int last = payload[2 + 2 * count];
        const int bit = payload[3 + 2 * count] & 0x0F;
        if (!progressive_) {
            // Every coefficient of the scan's components, to the last bit.
            if (first != 0 || last != 63 || bit != 0)
                return false;
        } else if (first > last || last > 63) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const uchar id = payload[1 + 2 * i];
            const auto scanned =
                std::find_if(components_.begin(), components_.end(),
                             [id](const Component& component) { return component.id == id; });
            if (scanned == components_.end())
                return false;
            for (int k = first; k <= last; ++k)
                scanned->lowestBit[static_cast<std::size_t>(k)] = bit;
        }
        return true;
    }

    bool isWhole() const
    {
        return !components_.empty() &&
               std::all_of(components_.begin(), components_.end(), [](const Component& c) {
                   return std::all_of(c.lowestBit.begin(), c.lowestBit.end(),
                                      [](int bit) { return bit == 0; });
               });
    }

private:
    static constexpr int unreached = 16;
    struct Component
    {
        uchar id;
        std::array<int, 64> lowestBit; // of each coefficient, so far
    };
    bool progressive_ = false;
    std::vector<Component> components_;
};

// Walks the JPEG's markers from SOI to EOI. A file that ends before its
// picture does would otherwise show grey from the cut on, without a word.
JpegEnd walkJpeg(const uchar* data, qint64 size)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return JpegEnd::Short;
    ScanCoverage coverage;
    bool judged = true; // every frame and scan so far could be followed
    qint64 pos = 2;
    for (;;) {
        // Bytes between segments are tolerated, as the decoder does.
        const auto* ff = static_cast<const uchar*>(
            std::memchr(data + pos, 0xFF, static_cast<std::size_t>(size - pos)));
        if (ff == nullptr)
            return JpegEnd::Short;
        pos = ff - data;
        while (pos < size && data[pos] == 0xFF)
            ++pos;
        if (pos >= size)
            return JpegEnd::Short;
        const uchar marker = data[pos++];
        if (marker == 0xD9)
            return JpegEnd::Complete;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (pos + 2 > size)
            return JpegEnd::Short;
        const qint64 length = (qint64{data[pos]} << 8) | data[pos + 1];
        if (length < 2 || pos + length > size)
            return JpegEnd::Short;
        const uchar* payload = data + pos + 2;
        pos += length;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            judged = judged && coverage.startFrame(marker, payload, length - 2);
        if (marker != 0xDA)
            continue;
        judged = judged && coverage.addScan(payload, length - 2);
        // Entropy-coded data runs to the next marker: an 0xFF that is neither
        // a stuffed zero nor a restart marker.
        for (;;) {
            ff = static_cast<const uchar*>(
                std::memchr(data + pos, 0xFF, static_cast<std::size_t>(size - pos)));
            if (ff == nullptr || ff + 1 >= data + size)
                return judged && coverage.isWhole() ? JpegEnd::InFinalScan : JpegEnd::Short;
            pos = ff - data;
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

// What libjpeg reports while it checks a file: it stops at an error, and
// notes a warning that the scan data ran out.
struct CheckErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf stop;
    bool ranOut = false;
};

[[noreturn]] void stopCheck(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<CheckErrors*>(info->err)->stop, 1);
}

void noteMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER)
        reinterpret_cast<CheckErrors*>(info->err)->ranOut = true;
}

// Whether the final scan's data of a file without an end marker hold the
// whole picture. The Huffman decoder warns that the data ran out only when
// it needs bits that are not there; a file that lacks nothing but its end
// marker needs none. Decoded at an eighth of its size: the entropy decode is
// all that counts here.
bool finalScanIsWhole(const uchar* data, qint64 size)
{
    jpeg_decompress_struct info = {};
    CheckErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = stopCheck;
    errors.manager.emit_message = noteMessage;
    jpeg_create_decompress(&info);
    // Nothing below owns anything but libjpeg's own pools, which the
    // destruction frees, so the jump back skips no destructor.
    if (setjmp(errors.stop) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.do_block_smoothing = FALSE;
    // A progressive file is read whole here, before its first line.
    jpeg_start_decompress(&info);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * info.output_components, 1);
    while (!errors.ranOut && info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, row, 1);
    const bool whole = !errors.ranOut;
    jpeg_destroy_decompress(&info);
    return whole;
}

bool finalScanIsWhole(QFile& file, qint64 size)
{
    uchar* bytes = file.map(0, size);
    if (bytes == nullptr)
        return false;
    const bool whole = finalScanIsWhole(bytes, size);
    file.unmap(bytes);
    return whole;
}

// The picture of the open regular file `file` of `fileSize` bytes, or a null
// image.
QImage readPicture(QFile& file, qint64 fileSize, QSize box)
{
    uchar* bytes = file.map(0, fileSize);
    if (bytes == nullptr)
        return {};
    const JpegEnd end = walkJpeg(bytes, fileSize);
    file.unmap(bytes);
    if (end == JpegEnd::Short)
        return {};

    QImageReader reader(&file, "jpeg");
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!size.isValid())
        return {};
    const qint64 pixels = qint64{size.width()} * size.height();
    if (pixels > maxPixels || pixels > maxPixelsPerByte * fileSize)
        return {};
    // Some cameras and transfers drop the end marker of a whole picture.
    if (end == JpegEnd::InFinalScan && !finalScanIsWhole(file, fileSize))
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

} // namespace

StampedPicture loadStampedPicture(const QString& name, QSize box)
{
    QFile file;
    StampedPicture loaded{{}, native::openPhoto(name, file)};
    if (loaded.stamp && file.isOpen())
        loaded.picture = readPicture(file, loaded.stamp->size, box);
    return loaded;
}

QImage loadPicture(const QString& name, QSize box)
{
    return loadStampedPicture(name, box).picture;
}

} // namespace platform
