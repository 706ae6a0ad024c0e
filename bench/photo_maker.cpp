/*
 * Makes JPEG photos on disk in two ways. writePhoto paints a whole scene into a QImage and hands
 * it to Qt's writer, while writeLargePhoto feeds libjpeg one row at a time and so needs only a
 * small noise buffer of its own. Both draw their noise from XorShift with a fixed start, so equal
 * arguments give equal pixels. Both throw std::runtime_error when the file cannot be opened.
 */
#include "photo_maker.h"

#include "photo/location_edits.h"

#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cstdio> // jpeglib.h needs FILE
#include <memory>
#include <stdexcept>
#include <vector>
// after cstdio
#include <jpeglib.h>

namespace bench {

namespace {

// Fast enough to fill 72 million samples in a fraction of a second.
struct XorShift
{
    std::uint32_t state;
    std::uint32_t next()
    {
        // A state of zero would stay zero for good, hence the + 1 where writePhoto seeds it: seed
        // 0 starts from 1.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

std::uint8_t clamp(int v)
{
    // A plain cast would wrap: the sun's red of 250 with noise 8 is 258, which would become 2, not
    // 255.
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

void writePhoto(const std::filesystem::path& path, std::uint32_t seed, QSize size, int noise,
                int quality, Scans scans)
{
    QImage image(size, QImage::Format_RGB888);
    XorShift random{seed * 2654435761u + 1};
    const int w = size.width();
    const int h = size.height();
    // A sky-to-ground gradient, a sun and a few hills, each photo its own.
    const int sunX = static_cast<int>(random.next() % static_cast<std::uint32_t>(w));
    // The remainders here and below need a height of at least 8, or h / 8 is zero.
    const int sunY = static_cast<int>(random.next() % static_cast<std::uint32_t>(h / 2));
    const int sunR = h / 8 + static_cast<int>(random.next() % static_cast<std::uint32_t>(h / 8));
    const int hue = static_cast<int>(random.next() % 60);
    const int span = 2 * noise + 1;
    const int period = std::max(1, w / 7);
    for (int y = 0; y < h; ++y) {
        // Asked for per row, since QImage pads rows to a multiple of four bytes.
        std::uint8_t* line = image.scanLine(y);
        const int sky = 255 * y / h;
        for (int x = 0; x < w; ++x) {
            const int rise = x % period;
            // A zigzag: at 6000x4000 the period is 857, and the edge goes from y 2000 at x 0 to
            // 2400 at x 857, then back.
            const int hill =
                h / 2 + (h / 10) * ((x / period) % 2 == 0 ? rise : period - rise) / period;
            std::array<int, 3> rgb{};
            if (y > hill)
                rgb = {60 + hue, 110 + sky / 4, 40 + (x * 50) / w};
            else
                rgb = {120 + sky / 2, 160 + sky / 4 - hue, 250 - sky / 3};
            const int dx = x - sunX;
            const int dy = y - sunY;
            if (dx * dx + dy * dy < sunR * sunR)
                rgb = {250, 230, 150};
            // One draw serves all three channels, shifted by 0, 10 and 20 bits; noise 8 gives a
            // span of 17, so n runs from -8 to 8.
            const std::uint32_t r = random.next();
            for (int c = 0; c < 3; ++c) {
                const int n =
                    static_cast<int>((r >> (c * 10)) % static_cast<std::uint32_t>(span)) - noise;
                line[3 * x + c] = clamp(rgb[static_cast<std::size_t>(c)] + n);
            }
        }
    }
    QImageWriter writer(QString::fromStdString(path.string()), "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(scans == Scans::Progressive);
    if (!writer.write(image))
        throw std::runtime_error("cannot write " + path.string() + ": " +
                                 writer.errorString().toStdString());
}

void writeLargePhoto(const std::filesystem::path& path, QSize size, Scans scans, int orientation)
{
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
    const auto width = static_cast<std::size_t>(size.width());
    XorShift random{20261213};
    // Twice as wide, so that each row is a window into it.
    std::vector<unsigned char> noise(2 * width * 3);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<unsigned char>(96 + random.next() % 64);

    jpeg_compress_struct info = {};
    jpeg_error_mgr errors = {};
    // Set before jpeg_create_compress, which may already report an error; the standard handler
    // exits the process.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.get());
    info.image_width = static_cast<JDIMENSION>(size.width());
    info.image_height = static_cast<JDIMENSION>(size.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Quality and progression come after jpeg_set_defaults, which would overwrite them.
    jpeg_set_quality(&info, 80, TRUE);
    if (scans == Scans::Progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    if (orientation != 1) {
        // The segment without its marker and length, which libjpeg writes.
        const std::vector<std::uint8_t> exif =
            photo::orientationSegment(static_cast<std::uint16_t>(orientation));
        // libjpeg takes markers only between jpeg_start_compress and the first row.
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data() + 4,
                          static_cast<unsigned int>(exif.size() - 4));
    }
    while (info.next_scanline < info.image_height) {
        // A multiple of 3 keeps the colours aligned, and staying below 3 * width keeps the row
        // inside the buffer. At width 15000, row 2143 gives 15001 % 15000 = 1, so it starts at
        // byte 3.
        const std::size_t shift = 3 * ((info.next_scanline * 7u) % width);
        unsigned char* row = noise.data() + shift;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
}

} // namespace bench
