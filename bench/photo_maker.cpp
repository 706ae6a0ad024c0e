#include "photo_maker.h"

#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <stdexcept>

namespace bench {

namespace {

// Fast enough to fill 72 million samples in a fraction of a second.
struct XorShift
{
    std::uint32_t state;
    std::uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

std::uint8_t clamp(int v)
{
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

void writePhoto(const std::filesystem::path& path, std::uint32_t seed, QSize size, int noise,
                int quality, bool progressive)
{
    QImage image(size, QImage::Format_RGB888);
    XorShift random{seed * 2654435761u + 1};
    const int w = size.width();
    const int h = size.height();
    // A sky-to-ground gradient, a sun and a few hills, each photo its own.
    const int sunX = static_cast<int>(random.next() % static_cast<std::uint32_t>(w));
    const int sunY = static_cast<int>(random.next() % static_cast<std::uint32_t>(h / 2));
    const int sunR = h / 8 + static_cast<int>(random.next() % static_cast<std::uint32_t>(h / 8));
    const int hue = static_cast<int>(random.next() % 60);
    const int span = 2 * noise + 1;
    const int period = std::max(1, w / 7);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* line = image.scanLine(y);
        const int sky = 255 * y / h;
        for (int x = 0; x < w; ++x) {
            const int rise = x % period;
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
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        throw std::runtime_error("cannot write " + path.string() + ": " +
                                 writer.errorString().toStdString());
}

} // namespace bench
