#include "picture.h"

#include "jpeg_structure.h"
#include "native.h"

#include <QFile>
#include <QTransform>
#include <algorithm>
#include <array>
#include <chrono>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>
#include <jpeglib.h>
// after jpeglib.h
#include <jerror.h>

namespace platform {

DecodeMemory::Reservation::~Reservation()
{
    if (memory_ != nullptr)
        memory_->release(bytes_);
}

std::optional<DecodeMemory::Reservation> DecodeMemory::reserve(qint64 bytes,
                                                               const std::stop_token& stop)
{
    std::unique_lock lock(mutex_);
    // The stop is looked at every few milliseconds rather than waited on: a
    // wait on a stop token registers a callback whose removal can hang with
    // mingw-w64's GCC 12 library (its semaphore misses the wake-up).
    while (held_ != 0 && held_ + bytes > budget_) {
        if (stop.stop_requested())
            return std::nullopt;
        released_.wait_for(lock, std::chrono::milliseconds(10));
    }
    held_ += bytes;
    return std::optional<Reservation>(std::in_place, *this, bytes);
}

void DecodeMemory::release(qint64 bytes)
{
    {
        const std::lock_guard lock(mutex_);
        held_ -= bytes;
    }
    released_.notify_all();
}

namespace {

// The Huffman coder spends at least one bit on every 8x8 block, so a file
// cannot describe more than 512 pixels a byte. A header that claims more
// belongs to a damaged file whose decode would only paint grey, slowly.
constexpr qint64 maxPixelsPerByte = 512;

// An EXIF thumbnail is a small picture inside the header; one that claims
// more is not worth decoding before the photo.
constexpr qint64 maxThumbnailPixels = 4'000'000;

// What libjpeg reports: it stops at an error or a requested stop, and notes
// a warning that the coded data ran out.
struct DecodeErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf stop;
    bool ranOut = false;
};

[[noreturn]] void stopDecode(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<DecodeErrors*>(info->err)->stop, 1);
}

void noteMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER)
        reinterpret_cast<DecodeErrors*>(info->err)->ranOut = true;
}

// libjpeg asks after every row of blocks, also while it reads a progressive
// file whole before its first line.
struct StopCheck
{
    jpeg_progress_mgr manager;
    const std::stop_token* stop;
};

void checkForStop(j_common_ptr info)
{
    if (reinterpret_cast<StopCheck*>(info->progress)->stop->stop_requested())
        stopDecode(info);
}

// The file, read in slices. Its end reads as an end marker, as libjpeg's own
// sources do, so that a file cut short decodes as far as it goes.
struct FileSource
{
    jpeg_source_mgr manager;
    QFile* file;
    std::array<JOCTET, 64 * 1024> slice;
};

constexpr std::array<JOCTET, 2> endMarker{0xFF, 0xD9};

void startSource(j_decompress_ptr) {}

boolean fillSource(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<FileSource*>(info->src);
    const qint64 got = source->file->read(reinterpret_cast<char*>(source->slice.data()),
                                          static_cast<qint64>(source->slice.size()));
    if (got <= 0) {
        source->manager.next_input_byte = endMarker.data();
        source->manager.bytes_in_buffer = endMarker.size();
    } else {
        source->manager.next_input_byte = source->slice.data();
        source->manager.bytes_in_buffer = static_cast<std::size_t>(got);
    }
    return TRUE;
}

void skipSource(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<FileSource*>(info->src);
    if (count <= 0)
        return;
    const auto bytes = static_cast<std::size_t>(count);
    if (bytes <= source->manager.bytes_in_buffer) {
        source->manager.next_input_byte += bytes;
        source->manager.bytes_in_buffer -= bytes;
        return;
    }
    const qint64 beyond = count - static_cast<qint64>(source->manager.bytes_in_buffer);
    source->manager.bytes_in_buffer = 0;
    QFile& file = *source->file;
    file.seek(std::min(file.size(), file.pos() + beyond));
}

void endSource(j_decompress_ptr) {}

// One decode: libjpeg's state, its error and stop handling, and its source.
class Decompressor
{
public:
    explicit Decompressor(const std::stop_token& stop)
    {
        info_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = stopDecode;
        errors_.manager.emit_message = noteMessage;
        jpeg_create_decompress(&info_);
        stopCheck_.manager.progress_monitor = checkForStop;
        stopCheck_.stop = &stop;
        info_.progress = &stopCheck_.manager;
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    ~Decompressor() { jpeg_destroy_decompress(&info_); }

    void readFrom(QFile& file)
    {
        source_.manager.init_source = startSource;
        source_.manager.fill_input_buffer = fillSource;
        source_.manager.skip_input_data = skipSource;
        source_.manager.resync_to_restart = jpeg_resync_to_restart;
        source_.manager.term_source = endSource;
        source_.manager.bytes_in_buffer = 0;
        source_.manager.next_input_byte = nullptr;
        source_.file = &file;
        info_.src = &source_.manager;
    }
    void readFrom(const QByteArray& bytes)
    {
        jpeg_mem_src(&info_, reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<unsigned long>(bytes.size()));
    }

    // The picture at the smallest of a half, a quarter or an eighth of its
    // size (or whole) that still covers `wanted`; null on an error, on a
    // stop, or when the header claims more than `maxPixels`.
    QImage decode(QSize wanted, qint64 maxPixels)
    {
        if (!start(wanted, maxPixels))
            return {};
        const bool cmyk = info_.out_color_space == JCS_CMYK;
        QImage image(static_cast<int>(info_.output_width), static_cast<int>(info_.output_height),
                     info_.out_color_space == JCS_GRAYSCALE ? QImage::Format_Grayscale8
                                                            : QImage::Format_RGB32);
        if (image.isNull() || !readRows(image.bits(), image.bytesPerLine()))
            return {};
        if (cmyk)
            fromInvertedCmyk(image);
        return image;
    }

    // Whether the decoder needed coded data that the file did not hold.
    bool ranOut() const { return errors_.ranOut; }

private:
    // These two hold nothing but libjpeg's state between the jump point and
    // a jump back, so no destructor is skipped.
    bool start(QSize wanted, qint64 maxPixels)
    {
        if (setjmp(errors_.stop) != 0)
            return false;
        jpeg_read_header(&info_, TRUE);
        const qint64 width = info_.image_width;
        const qint64 height = info_.image_height;
        if (width * height > maxPixels)
            return false;
        info_.scale_num = 1;
        info_.scale_denom = 1;
        for (const unsigned denominator : {8u, 4u, 2u}) {
            if ((width + denominator - 1) / denominator >= wanted.width() &&
                (height + denominator - 1) / denominator >= wanted.height()) {
                info_.scale_denom = denominator;
                break;
            }
        }
        switch (info_.jpeg_color_space) {
        case JCS_GRAYSCALE:
            info_.out_color_space = JCS_GRAYSCALE;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            info_.out_color_space = JCS_CMYK;
            break;
        default:
            // Format_RGB32's bytes in memory, on the little-endian machines
            // the program runs on.
            info_.out_color_space = JCS_EXT_BGRX;
            break;
        }
        info_.mem->max_memory_to_use = maxDecodeBytes;
        // A progressive file is read whole here, before its first line.
        jpeg_start_decompress(&info_);
        return true;
    }

    bool readRows(uchar* bits, qsizetype bytesPerLine)
    {
        if (setjmp(errors_.stop) != 0)
            return false;
        constexpr JDIMENSION rowsAtOnce = 16;
        std::array<JSAMPROW, rowsAtOnce> rows{};
        while (info_.output_scanline < info_.output_height) {
            const JDIMENSION count =
                std::min(rowsAtOnce, info_.output_height - info_.output_scanline);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = bits + (info_.output_scanline + i) * bytesPerLine;
            jpeg_read_scanlines(&info_, rows.data(), count);
        }
        return true;
    }

    // Photo editors write CMYK JPEGs inverted, as Adobe's do.
    static void fromInvertedCmyk(QImage& image)
    {
        for (int y = 0; y < image.height(); ++y) {
            uchar* pixel = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x, pixel += 4) {
                const int k = pixel[3];
                const QRgb rgb = qRgb(pixel[0] * k / 255, pixel[1] * k / 255, pixel[2] * k / 255);
                std::memcpy(pixel, &rgb, sizeof rgb);
            }
        }
    }

    jpeg_decompress_struct info_ = {};
    DecodeErrors errors_ = {};
    StopCheck stopCheck_ = {};
    FileSource source_ = {};
};

bool swapsSides(int orientation)
{
    return orientation >= 5;
}

// Turns a picture as EXIF's orientation says: mirrored first, then turned a
// quarter clockwise where the orientation says so.
QImage turned(QImage image, int orientation)
{
    if (orientation == 8)
        return image.transformed(QTransform().rotate(270));
    const bool mirror = orientation == 2 || orientation == 3 || orientation == 7;
    const bool flip = orientation == 3 || orientation == 4 || orientation == 5;
    if (mirror || flip)
        image = std::move(image).mirrored(mirror, flip);
    if (orientation >= 5)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// Decoded at about the box size, turned, and stretched to the box.
QImage pictureForBox(Decompressor& decompressor, QSize box, int orientation, qint64 maxPixels)
{
    QImage image = decompressor.decode(swapsSides(orientation) ? box.transposed() : box, maxPixels);
    if (image.isNull())
        return {};
    image = turned(std::move(image), orientation);
    if (image.size() != box)
        image = image.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage thumbnailForBox(const jpeg::Layout& layout, QSize box, const std::stop_token& stop)
{
    const qint64 limit =
        std::min(maxThumbnailPixels, maxPixelsPerByte * qint64{layout.thumbnail.size()});
    Decompressor decompressor(stop);
    decompressor.readFrom(layout.thumbnail);
    return pictureForBox(decompressor, box, layout.orientation, limit);
}

bool fitsTheCeiling(const jpeg::Layout& layout, qint64 fileSize)
{
    const qint64 ceiling = layout.wholePictureBuffer ? maxProgressivePixels : maxSequentialPixels;
    return layout.pixels() <= ceiling && layout.pixels() <= maxPixelsPerByte * fileSize &&
           (!layout.wholePictureBuffer || layout.coefficientBytes < maxDecodeBytes);
}

} // namespace

StampedPicture loadStampedPicture(const QString& name, QSize box, const PictureLoadOptions& options)
{
    QFile file;
    StampedPicture loaded{{}, native::openPhoto(name, file)};
    if (!loaded.stamp || !file.isOpen() || box.isEmpty())
        return loaded;
    const std::stop_token& stop = options.stop;

    bool fits = false;
    jpeg::SliceReader bytes(file, stop);
    const jpeg::Layout layout = jpeg::readLayout(bytes, [&](const jpeg::Layout& header) {
        fits = fitsTheCeiling(header, loaded.stamp->size);
        if (fits && options.thumbnailReady && !header.thumbnail.isEmpty()) {
            const QImage thumbnail = thumbnailForBox(header, box, stop);
            if (!thumbnail.isNull())
                options.thumbnailReady(thumbnail);
        }
        return fits;
    });
    loaded.stopped = stop.stop_requested();
    if (loaded.stopped || !fits || layout.end == jpeg::End::Short)
        return loaded;

    // Held until the decode ends.
    const bool reserving = options.memory != nullptr && layout.wholePictureBuffer;
    const auto reservation = reserving ? options.memory->reserve(layout.coefficientBytes, stop)
                                       : std::optional<DecodeMemory::Reservation>();
    if (reserving && !reservation) {
        loaded.stopped = true;
        return loaded;
    }
    if (!file.seek(0))
        return loaded;
    Decompressor decompressor(stop);
    decompressor.readFrom(file);
    QImage picture = pictureForBox(decompressor, box, layout.orientation, layout.pixels());
    loaded.stopped = stop.stop_requested();
    // Some cameras and transfers drop the end marker of a whole picture; a
    // file cut inside its final scan leaves the decoder short of data.
    if (loaded.stopped || (layout.end == jpeg::End::InFinalScan && decompressor.ranOut()))
        return loaded;
    loaded.picture = std::move(picture);
    return loaded;
}

QImage loadPicture(const QString& name, QSize box)
{
    return loadStampedPicture(name, box).picture;
}

} // namespace platform
