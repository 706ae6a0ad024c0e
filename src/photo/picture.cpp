#include "picture.h"

#include "exif.h"
#include "platform/files.h"
#include "platform/stop_wait.h"

#include <QBuffer>
#include <QFile>
#include <QTransform>
#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <memory>
#include <string_view>
#include <vector>
// after jpeglib.h
#include <jerror.h>

namespace photo {

DecodeMemory::Reservation::~Reservation()
{
    if (memory_ != nullptr)
        memory_->release(bytes_);
}

std::optional<DecodeMemory::Reservation> DecodeMemory::reserve(qint64 bytes,
                                                               const std::stop_token& stop)
{
    std::unique_lock lock(mutex_);
    if (!platform::waitUnlessStopped(released_, lock, stop,
                                     [&] { return held_ == 0 || held_ + bytes <= budget_; }))
        return std::nullopt;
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
// that it codes cannot describe more than 512 pixels a byte. A header that
// claims more belongs to a damaged file whose decode would only paint grey,
// slowly. (The arithmetic coder spends far less on a block of one colour:
// only the ceilings hold there.)
constexpr qint64 maxPixelsPerByte = 512;

// An EXIF thumbnail is a small picture inside the header; one that claims
// more is not worth decoding before the photo.
constexpr qint64 maxThumbnailPixels = 4'000'000;

// The file is read in slices of this size, never whole.
constexpr qint64 sliceBytes = 256 * 1024;

// Everything before the picture: EXIF, colour profiles, XMP with its
// extensions. Photo editors write a few megabytes at most; a disk image
// under a photo's name is refused here.
constexpr qint64 maxHeaderBytes = 64 << 20;

// A scan's coded data never take more than a few bytes for each sample it
// codes: at the worst, every coefficient of every block at its longest code
// (16 bits) with its longest value (14 bits, in 12-bit samples), every byte
// an 0xFF that is stuffed. More belongs to a file that is no picture of its
// size.
constexpr qint64 maxScanBytesPerSample = 8;
constexpr qint64 scanSlack = 1 << 20;

// The decoder goes through every block of a component for each scan that
// carries it, however few bytes the scan has: a file of a few hundred bytes
// can repeat an empty scan over a large picture for hours. Encoders write a
// dozen scans, each over a component or all of them, and even a scan for
// every single coefficient of every component goes through the blocks 64
// times; a file that would make the decoder go through them more often is
// refused.
constexpr qint64 maxScanPassesPerBlock = 100;

// A picture decoded larger than this (a panorama much wider than high, whose
// eighth still does not cover the box's other side) is reduced to a few
// times the box as its rows come, not held whole.
constexpr qint64 maxHeldPictureBytes = 16 << 20;

constexpr int app1 = JPEG_APP0 + 1;
constexpr int app2 = JPEG_APP0 + 2;

// What precedes each piece of a colour profile in its APP2 segment: the
// signature, the piece's number and the count of pieces.
constexpr std::string_view iccSignature{"ICC_PROFILE\0", 12};
constexpr qint64 iccPieceHead = 14;

// Whether reading the header keeps the EXIF block and the colour profile.
enum class Metadata
{
    Keep,
    Skip,
};

// One decode: libjpeg's state with the program's hooks in it. The file is
// read in slices from `device`, and the reading stops past what the picture
// can need: before the picture, at maxHeaderBytes; then, for each scan, at
// what its samples can take. Its end reads as an end marker, as libjpeg's
// own sources do, so that the decoder tells how far the picture goes.
class Decoder
{
public:
    Decoder(QIODevice& device, qint64 size, const std::stop_token& stop)
        : device_(device),
          slice_(static_cast<std::size_t>(std::clamp(size, qint64{2}, sliceBytes))), stop_(stop)
    {
        hooks_.decoder = this;
        info_.err = jpeg_std_error(&hooks_.errors);
        hooks_.errors.error_exit = stopDecode;
        hooks_.errors.emit_message = noteMessage;
        jpeg_create_decompress(&info_);
        hooks_.progress.progress_monitor = followProgress;
        info_.progress = &hooks_.progress;
        hooks_.source.init_source = [](j_decompress_ptr) {};
        hooks_.source.fill_input_buffer = fillSource;
        hooks_.source.skip_input_data = skipSource;
        hooks_.source.resync_to_restart = jpeg_resync_to_restart;
        hooks_.source.term_source = [](j_decompress_ptr) {};
        info_.src = &hooks_.source;
        sliceEnd_ = device_.pos();
        limit_ = sliceEnd_ + maxHeaderBytes;
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    ~Decoder() { jpeg_destroy_decompress(&info_); }

    // Reads the markers before the picture, keeping the first EXIF block
    // and the colour profile when asked. False when the decoder refuses
    // them.
    bool readHeader(Metadata metadata)
    {
        const bool keepMetadata = metadata == Metadata::Keep;
        if (keepMetadata) {
            jpeg_set_marker_processor(&info_, app1, readApp1);
            jpeg_save_markers(&info_, app2, 0xFFFF);
        }
        if (setjmp(jump_) != 0)
            return false;
        jpeg_read_header(&info_, TRUE);
        if (keepMetadata)
            profile_ = readProfile();
        limit_ = position() + scanSlack;
        noteScan();
        return true;
    }

    qint64 pixels() const { return qint64{info_.image_width} * info_.image_height; }

    // Whether `size` bytes can hold the picture that the header claims.
    bool fitsInBytes(qint64 size) const
    {
        return info_.arith_code != FALSE || pixels() <= maxPixelsPerByte * size;
    }

    // Whether the decoder holds the coefficients of the whole picture: a
    // progressive file, or one whose components come in scans of their own.
    bool holdsWholePicture() { return jpeg_has_multiple_scans(&info_) != FALSE; }

    // The bytes that buffer takes, two a coefficient: each component's
    // blocks, rounded up to whole groups of its sampling factors.
    qint64 coefficientBytes() const
    {
        const auto roundUp = [](qint64 value, qint64 step) {
            return (value + step - 1) / step * step;
        };
        qint64 bytes = 0;
        for (int i = 0; i < info_.num_components; ++i) {
            const jpeg_component_info& component = info_.comp_info[i];
            bytes += roundUp(component.width_in_blocks, component.h_samp_factor) *
                     roundUp(component.height_in_blocks, component.v_samp_factor) * DCTSIZE2 *
                     qint64{sizeof(JCOEF)};
        }
        return bytes;
    }

    ExifSummary exif() const { return readExif(exif_); }

    // The colour profile's bytes; none when the file has none that can be
    // read whole within maxProfileBytes.
    const QByteArray& profile() const { return profile_; }

    // How the decoded picture holds its colours.
    PixelLayout layout() const
    {
        switch (info_.out_color_space) {
        case JCS_GRAYSCALE:
            return PixelLayout::Grey;
        case JCS_CMYK:
            return PixelLayout::InvertedCmyk;
        default:
            return PixelLayout::Rgb;
        }
    }

    // The picture at the smallest of a half, a quarter or an eighth of its
    // size (or whole) that still covers `wanted`, once the decoder has read
    // it to its end; null when the decoder fails, the reading is stopped, or
    // the picture is not whole.
    QImage decode(QSize wanted)
    {
        if (!start(wanted))
            return {};
        const QSize reduction = reductionFor(wanted);
        const auto reduced = [](JDIMENSION decoded, int by) {
            return static_cast<int>((decoded + static_cast<JDIMENSION>(by) - 1) /
                                    static_cast<JDIMENSION>(by));
        };
        QImage image(reduced(info_.output_width, reduction.width()),
                     reduced(info_.output_height, reduction.height()),
                     info_.out_color_space == JCS_GRAYSCALE ? QImage::Format_Grayscale8
                                                            : QImage::Format_RGB32);
        if (image.isNull())
            return {};
        Reduction rows{reduction, info_, image.width()};
        if (!readRows(image, rows))
            return {};
        return isWhole() ? image : QImage();
    }

private:
    // libjpeg's hooks, each a struct that libjpeg knows, beside the decoder
    // they call back.
    struct Hooks
    {
        jpeg_error_mgr errors;
        jpeg_progress_mgr progress;
        jpeg_source_mgr source;
        Decoder* decoder;
    };

    static Decoder& of(j_common_ptr info) { return *reinterpret_cast<Hooks*>(info->err)->decoder; }
    static Decoder& of(j_decompress_ptr info) { return of(reinterpret_cast<j_common_ptr>(info)); }

    [[noreturn]] static void stopDecode(j_common_ptr info) { std::longjmp(of(info).jump_, 1); }

    static void noteMessage(j_common_ptr info, int level)
    {
        if (level >= 0)
            return; // traces
        Decoder& decoder = of(info);
        if (info->err->msg_code == JWRN_JPEG_EOF)
            decoder.ended_ = true;
        else
            decoder.warned_ = true;
    }

    // libjpeg reports after every row of blocks, also while it reads a
    // progressive file whole before its first line, and before each scan.
    static void followProgress(j_common_ptr info)
    {
        Decoder& decoder = of(info);
        if (decoder.stop_.stop_requested())
            stopDecode(info);
        decoder.noteScan();
    }

    // A scan that the decoder has begun: the bytes its samples may take,
    // and the components it carries. Called where a refusal can jump back.
    void noteScan()
    {
        if (info_.input_scan_number == scansNoted_)
            return;
        scansNoted_ = info_.input_scan_number;
        limit_ += pixels() * info_.comps_in_scan * maxScanBytesPerSample;
        for (int i = 0; i < info_.comps_in_scan; ++i) {
            const jpeg_component_info& component = *info_.cur_comp_info[i];
            scanned_[static_cast<std::size_t>(component.component_index)] = true;
            blockPasses_ += qint64{component.width_in_blocks} * component.height_in_blocks;
        }
        if (blockPasses_ > maxScanPassesPerBlock * blocks()) {
            overLimit_ = true;
            stopDecode(reinterpret_cast<j_common_ptr>(&info_));
        }
    }

    qint64 blocks() const
    {
        qint64 count = 0;
        for (int i = 0; i < info_.num_components; ++i)
            count +=
                qint64{info_.comp_info[i].width_in_blocks} * info_.comp_info[i].height_in_blocks;
        return count;
    }

    qint64 position() const
    {
        return sliceEnd_ - static_cast<qint64>(hooks_.source.bytes_in_buffer);
    }

    // An end marker in place of the file's bytes from `at` on.
    void giveEnd(qint64 at)
    {
        static constexpr std::array<JOCTET, 2> endMarker{0xFF, JPEG_EOI};
        hooks_.source.next_input_byte = endMarker.data();
        hooks_.source.bytes_in_buffer = endMarker.size();
        sliceEnd_ = at + qint64{endMarker.size()};
    }

    static boolean fillSource(j_decompress_ptr info)
    {
        Decoder& decoder = of(info);
        if (decoder.stop_.stop_requested())
            stopDecode(reinterpret_cast<j_common_ptr>(info));
        const qint64 at = decoder.device_.pos();
        const qint64 wanted =
            std::min(static_cast<qint64>(decoder.slice_.size()), decoder.limit_ - at);
        if (wanted <= 0) {
            decoder.overLimit_ = true;
            decoder.giveEnd(at);
            return TRUE;
        }
        const qint64 got =
            decoder.device_.read(reinterpret_cast<char*>(decoder.slice_.data()), wanted);
        if (got <= 0) {
            // As libjpeg's own sources do: a warning, and the end.
            WARNMS(info, JWRN_JPEG_EOF);
            decoder.giveEnd(at);
            return TRUE;
        }
        decoder.hooks_.source.next_input_byte = decoder.slice_.data();
        decoder.hooks_.source.bytes_in_buffer = static_cast<std::size_t>(got);
        decoder.sliceEnd_ = at + got;
        return TRUE;
    }

    static void skipSource(j_decompress_ptr info, long count)
    {
        if (count <= 0)
            return;
        Decoder& decoder = of(info);
        jpeg_source_mgr& source = decoder.hooks_.source;
        const auto bytes = static_cast<std::size_t>(count);
        if (bytes <= source.bytes_in_buffer) {
            source.next_input_byte += bytes;
            source.bytes_in_buffer -= bytes;
            return;
        }
        const qint64 target = decoder.position() + count;
        source.bytes_in_buffer = 0;
        // Past the limit or the end, the next fill tells.
        decoder.device_.seek(std::min({target, decoder.limit_, decoder.device_.size()}));
        decoder.sliceEnd_ = decoder.device_.pos();
    }

    // Keeps the payload of the first APP1 segment that holds EXIF; passes
    // over the others (XMP and its extensions, a second EXIF block). The
    // source never suspends, so the bytes are there when asked for.
    static boolean readApp1(j_decompress_ptr info)
    {
        Decoder& decoder = of(info);
        jpeg_source_mgr& source = decoder.hooks_.source;
        const auto next = [&]() -> JOCTET {
            if (source.bytes_in_buffer == 0)
                source.fill_input_buffer(info);
            --source.bytes_in_buffer;
            return *source.next_input_byte++;
        };
        const int high = next();
        const long length = long{high} << 8 | next();
        if (length <= 2)
            return TRUE;
        const auto payload = static_cast<std::size_t>(length - 2);
        if (!decoder.exif_.empty()) {
            source.skip_input_data(info, length - 2);
            return TRUE;
        }
        decoder.exif_.resize(payload);
        for (std::size_t i = 0; i < payload; ++i)
            decoder.exif_[i] = next();
        if (!isExif(decoder.exif_))
            decoder.exif_.clear();
        return TRUE;
    }

    // Joins the profile's pieces in their order, as libjpeg joins them, but
    // for a piece whose number came already: a second profile's, which
    // browsers pass over for the first. A profile that cannot be read is
    // none, and no fault of the picture.
    QByteArray readProfile() const
    {
        std::array<std::string_view, 256> pieces{};
        std::array<bool, 256> found{};
        std::size_t count = 0;
        qint64 bytes = 0;
        for (jpeg_saved_marker_ptr marker = info_.marker_list; marker; marker = marker->next) {
            const std::string_view data(reinterpret_cast<const char*>(marker->data),
                                        marker->data_length);
            if (marker->marker != app2 || data.size() < iccPieceHead ||
                !data.starts_with(iccSignature))
                continue;
            const auto number = static_cast<unsigned char>(data[iccSignature.size()]);
            const auto of = static_cast<unsigned char>(data[iccSignature.size() + 1]);
            if (count == 0)
                count = of;
            if (of != count || number == 0 || number > count)
                return {};
            if (found[number])
                continue;
            found[number] = true;
            pieces[number] = data.substr(iccPieceHead);
            bytes += static_cast<qint64>(pieces[number].size());
        }
        if (count == 0 || bytes > maxProfileBytes)
            return {};
        QByteArray profile;
        profile.reserve(bytes);
        for (std::size_t number = 1; number <= count; ++number) {
            if (!found[number])
                return {};
            profile.append(pieces[number].data(), static_cast<qsizetype>(pieces[number].size()));
        }
        return profile;
    }

    // These hold nothing but libjpeg's state between their jump point and
    // a jump back, so no destructor is skipped.
    bool start(QSize wanted)
    {
        if (setjmp(jump_) != 0)
            return false;
        const qint64 width = info_.image_width;
        const qint64 height = info_.image_height;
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

    // How many of the decoded columns and rows make one of the picture held:
    // one each, unless the picture would take more than maxHeldPictureBytes;
    // then as many as leave at least twice what the box wants.
    QSize reductionFor(QSize wanted) const
    {
        const qint64 bytes =
            qint64{info_.output_width} * info_.output_height * info_.output_components;
        if (bytes <= maxHeldPictureBytes)
            return {1, 1};
        const auto factor = [](JDIMENSION decoded, int want) {
            return static_cast<int>(
                std::max<qint64>(1, qint64{decoded} / std::max<qint64>(1, qint64{want} * 2)));
        };
        return {factor(info_.output_width, wanted.width()),
                factor(info_.output_height, wanted.height())};
    }

    // The decoded rows that make one row of the held picture, and their sums.
    struct Reduction
    {
        Reduction(QSize by, const jpeg_decompress_struct& info, int heldWidth)
            : across(static_cast<JDIMENSION>(by.width())),
              down(static_cast<JDIMENSION>(by.height())),
              group(across > 1 || down > 1
                        ? std::size_t{info.output_width} *
                              static_cast<std::size_t>(info.output_components) * down
                        : 0),
              sums(group.empty() ? 0
                                 : static_cast<std::size_t>(heldWidth) *
                                       static_cast<std::size_t>(info.output_components))
        {}
        JDIMENSION across;
        JDIMENSION down;
        std::vector<JSAMPLE> group;
        std::vector<std::uint64_t> sums;
    };

    // Reads the decoded rows into `image`, each of its pixels the mean of
    // the reduction's columns and rows (of fewer at the right and bottom
    // ends).
    bool readRows(QImage& image, Reduction& reduction)
    {
        if (setjmp(jump_) != 0)
            return false;
        const JDIMENSION down = reduction.down;
        const bool reduced = !reduction.group.empty();
        const std::size_t rowBytes =
            std::size_t{info_.output_width} * static_cast<std::size_t>(info_.output_components);
        constexpr JDIMENSION rowsAtOnce = 16;
        std::array<JSAMPROW, rowsAtOnce> rows{};
        while (info_.output_scanline < info_.output_height) {
            const JDIMENSION first = info_.output_scanline;
            if (!reduced) {
                const JDIMENSION count = std::min(rowsAtOnce, info_.output_height - first);
                for (JDIMENSION i = 0; i < count; ++i)
                    rows[i] = image.scanLine(static_cast<int>(first + i));
                jpeg_read_scanlines(&info_, rows.data(), count);
                continue;
            }
            const JDIMENSION count = std::min(down, info_.output_height - first);
            while (info_.output_scanline < first + count) {
                const JDIMENSION done = info_.output_scanline - first;
                const JDIMENSION now = std::min(rowsAtOnce, count - done);
                for (JDIMENSION i = 0; i < now; ++i)
                    rows[i] = reduction.group.data() + (done + i) * rowBytes;
                jpeg_read_scanlines(&info_, rows.data(), now);
            }
            reduceRows(reduction, count, image.scanLine(static_cast<int>(first / down)));
        }
        // Before the decoder lets go of the picture's state.
        scansWhole_ = scansAreWhole();
        // Reads on to the end marker, so that the decoder tells how the
        // file ends.
        jpeg_finish_decompress(&info_);
        return true;
    }

    // One row of the held picture, from the `count` decoded rows in the
    // reduction's group.
    void reduceRows(Reduction& reduction, JDIMENSION count, uchar* out) const
    {
        const JSAMPLE* group = reduction.group.data();
        const JDIMENSION across = reduction.across;
        std::vector<std::uint64_t>& sums = reduction.sums;
        const auto channels = static_cast<std::size_t>(info_.output_components);
        const std::size_t rowBytes = std::size_t{info_.output_width} * channels;
        std::fill(sums.begin(), sums.end(), std::uint64_t{0});
        for (JDIMENSION row = 0; row < count; ++row) {
            const JSAMPLE* in = group + row * rowBytes;
            for (std::size_t x = 0; x < info_.output_width; ++x)
                for (std::size_t c = 0; c < channels; ++c)
                    sums[x / across * channels + c] += in[x * channels + c];
        }
        const std::size_t columns = sums.size() / channels;
        for (std::size_t column = 0; column < columns; ++column) {
            const std::uint64_t wide =
                std::min<std::size_t>(across, info_.output_width - column * across);
            const std::uint64_t taken = wide * count;
            for (std::size_t c = 0; c < channels; ++c)
                out[column * channels + c] =
                    static_cast<uchar>((sums[column * channels + c] + taken / 2) / taken);
        }
    }

    // A file that reached its end marker holds the picture that the decoder
    // gave. One that ended before (as some cameras and transfers leave a
    // whole picture) is shown only when nothing else went wrong and every
    // scan the picture needs came: every component's in a sequential file,
    // every coefficient refined to its last bit in a progressive one.
    bool isWhole() const { return !overLimit_ && (!ended_ || (!warned_ && scansWhole_)); }

    bool scansAreWhole() const
    {
        if (!info_.progressive_mode)
            return std::all_of(scanned_.begin(), scanned_.begin() + info_.num_components,
                               [](bool scanned) { return scanned; });
        for (int c = 0; c < info_.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (info_.coef_bits[c][k] != 0)
                    return false;
        return true;
    }

    QIODevice& device_;
    std::vector<JOCTET> slice_;
    const std::stop_token& stop_;
    jpeg_decompress_struct info_ = {};
    Hooks hooks_ = {};
    std::jmp_buf jump_ = {};
    qint64 sliceEnd_ = 0; // the file's position after the bytes given
    qint64 limit_ = 0;    // nothing is read past it
    int scansNoted_ = 0;
    qint64 blockPasses_ = 0; // blocks gone through by the scans so far
    std::array<bool, MAX_COMPONENTS> scanned_{};
    std::vector<JOCTET> exif_;
    QByteArray profile_;
    bool scansWhole_ = false;
    bool ended_ = false;     // the file ended before its end marker
    bool warned_ = false;    // anything else that the decoder warned of
    bool overLimit_ = false; // more bytes than the picture can need
};

// Photo editors write CMYK JPEGs inverted, as Adobe's do. Without a profile,
// browsers take their inks for sRGB's complements.
void fromInvertedCmyk(QImage& image)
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

// The colours of one photo, its thumbnail's too, from its profile into the
// screen's.
struct Colours
{
    ColourTransforms& transforms;
    const QByteArray& photoProfile;
    const QByteArray& screenProfile;

    QImage toScreen(QImage image, PixelLayout layout) const
    {
        auto transform = transforms.find(photoProfile, layout, screenProfile);
        if (transform)
            return transform->apply(std::move(image));
        if (layout != PixelLayout::InvertedCmyk)
            return image;
        fromInvertedCmyk(image);
        transform = transforms.find({}, PixelLayout::Rgb, screenProfile);
        return transform ? transform->apply(std::move(image)) : image;
    }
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

// Decoded at about the box size, turned, stretched to the box, in the
// screen's colours. CMYK is converted before the stretch, which knows no
// fourth channel; the others after it, on the box's fewer pixels.
QImage pictureForBox(Decoder& decoder, QSize box, int orientation, const Colours& colours)
{
    QImage image = decoder.decode(swapsSides(orientation) ? box.transposed() : box);
    if (image.isNull())
        return {};
    const PixelLayout layout = decoder.layout();
    const bool cmyk = layout == PixelLayout::InvertedCmyk;
    if (cmyk)
        image = colours.toScreen(std::move(image), layout);
    image = turned(std::move(image), orientation);
    if (image.size() != box)
        image = image.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!cmyk)
        image = colours.toScreen(std::move(image), layout);
    return image;
}

QImage thumbnailForBox(const ExifSummary& exif, QSize box, const std::stop_token& stop,
                       const Colours& colours)
{
    QByteArray bytes = exif.thumbnail;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Decoder decoder(buffer, bytes.size(), stop);
    if (!decoder.readHeader(Metadata::Skip) || decoder.pixels() > maxThumbnailPixels ||
        !decoder.fitsInBytes(bytes.size()))
        return {};
    return pictureForBox(decoder, box, exif.orientation, colours);
}

bool fitsTheCeiling(Decoder& decoder, qint64 fileSize)
{
    const bool whole = decoder.holdsWholePicture();
    const qint64 ceiling = whole ? maxProgressivePixels : maxSequentialPixels;
    return decoder.pixels() <= ceiling && decoder.fitsInBytes(fileSize) &&
           (!whole || decoder.coefficientBytes() < maxDecodeBytes);
}

} // namespace

DecodedPicture decodePicture(QIODevice& device, qint64 size, QSize box,
                             const PictureLoadOptions& options)
{
    const std::stop_token& stop = options.stop;
    DecodedPicture decoded;
    Decoder decoder(device, size, stop);
    const bool read = decoder.readHeader(Metadata::Keep);
    decoded.stopped = stop.stop_requested();
    if (!read || decoded.stopped || !fitsTheCeiling(decoder, size))
        return decoded;

    const ExifSummary exif = decoder.exif();
    ColourTransforms ownTransforms;
    const Colours colours{options.colours != nullptr ? *options.colours : ownTransforms,
                          decoder.profile(), options.screenProfile};
    if (options.thumbnailReady && !exif.thumbnail.isEmpty()) {
        const QImage thumbnail = thumbnailForBox(exif, box, stop, colours);
        if (!thumbnail.isNull())
            options.thumbnailReady(thumbnail);
    }
    // Held until the decode ends.
    const bool reserving = options.memory != nullptr && decoder.holdsWholePicture();
    const auto reservation = reserving ? options.memory->reserve(decoder.coefficientBytes(), stop)
                                       : std::optional<DecodeMemory::Reservation>();
    decoded.stopped = stop.stop_requested();
    if (decoded.stopped)
        return decoded;
    QImage picture = pictureForBox(decoder, box, exif.orientation, colours);
    decoded.stopped = stop.stop_requested();
    if (!decoded.stopped)
        decoded.picture = std::move(picture);
    return decoded;
}

StampedPicture loadStampedPicture(const QString& name, QSize box, const PictureLoadOptions& options)
{
    QFile file;
    StampedPicture loaded{{}, platform::openPhoto(name, file)};
    if (!loaded.stamp || !file.isOpen() || box.isEmpty())
        return loaded;
    DecodedPicture decoded = decodePicture(file, loaded.stamp->size, box, options);
    loaded.picture = std::move(decoded.picture);
    loaded.stopped = decoded.stopped;
    return loaded;
}

QImage loadPicture(const QString& name, QSize box)
{
    return loadStampedPicture(name, box).picture;
}

} // namespace photo
