// Packs the icon's PNG pictures into one Windows icon file, each picture as
// an entry of its own (Windows Vista and later read PNG entries at any size).
// Usage: make_windows_icon ICON.ico PNG...

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::optional<Bytes> readFile(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return std::nullopt;
    Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return bytes;
}

std::uint32_t bigEndian32(const Bytes& bytes, std::size_t at)
{
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}

void putLittleEndian(Bytes& out, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The picture's width and height from the PNG's header chunk, which comes
// first; nothing when it is no PNG or larger than an icon entry can say.
std::optional<std::uint32_t> squareSide(const Bytes& png)
{
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 24 || !std::equal(std::begin(signature), std::end(signature), png.begin()) ||
        std::string(png.begin() + 12, png.begin() + 16) != "IHDR")
        return std::nullopt;
    const std::uint32_t width = bigEndian32(png, 16);
    const std::uint32_t height = bigEndian32(png, 20);
    if (width != height || width == 0 || width > 256)
        return std::nullopt;
    return width;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_windows_icon ICON.ico PNG...\n");
        return 2;
    }
    const int count = argc - 2;
    Bytes header;
    Bytes pictures;
    putLittleEndian(header, 0, 2);     // reserved
    putLittleEndian(header, 1, 2);     // an icon, not a cursor
    putLittleEndian(header, count, 2); // entries
    const std::uint32_t firstPicture = 6 + 16 * count;
    for (int i = 2; i < argc; ++i) {
        const auto png = readFile(argv[i]);
        if (!png) {
            std::fprintf(stderr, "make_windows_icon: cannot read %s\n", argv[i]);
            return 1;
        }
        const auto side = squareSide(*png);
        if (!side) {
            std::fprintf(stderr, "make_windows_icon: not a square PNG of 1 to 256 pixels: %s\n",
                         argv[i]);
            return 1;
        }
        // 256 is written as 0: the entry has one byte for each side.
        header.push_back(static_cast<unsigned char>(*side % 256));
        header.push_back(static_cast<unsigned char>(*side % 256));
        header.push_back(0);            // no palette
        header.push_back(0);            // reserved
        putLittleEndian(header, 1, 2);  // colour planes
        putLittleEndian(header, 32, 2); // bits per pixel
        putLittleEndian(header, static_cast<std::uint32_t>(png->size()), 4);
        putLittleEndian(header, firstPicture + static_cast<std::uint32_t>(pictures.size()), 4);
        pictures.insert(pictures.end(), png->begin(), png->end());
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()),
              static_cast<std::streamsize>(header.size()));
    out.write(reinterpret_cast<const char*>(pictures.data()),
              static_cast<std::streamsize>(pictures.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_windows_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
