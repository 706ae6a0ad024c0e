#include "exif.h"

#include <algorithm>

namespace photo {

namespace {

constexpr std::uint32_t orientationTag = 0x0112;
constexpr std::uint32_t thumbnailOffsetTag = 0x0201;
constexpr std::uint32_t thumbnailLengthTag = 0x0202;

// The JPEG of the thumbnail's IFD, the second of the chain.
QByteArray thumbnailOf(const Tiff& tiff)
{
    const auto place = thumbnailPlace(tiff);
    if (!place)
        return {};
    const std::span<const std::uint8_t> jpeg = tiff.bytes(place->first, place->second);
    return {reinterpret_cast<const char*>(jpeg.data()), static_cast<qsizetype>(jpeg.size())};
}

// How far into a payload stray bytes may put the name.
constexpr std::size_t strayBytes = 16;

} // namespace

bool isExif(std::span<const std::uint8_t> payload)
{
    // Five bytes are compared, yet all six must be there, since readExif skips six.
    return payload.size() >= exifName.size() &&
           std::equal(exifName.begin(), exifName.begin() + 5, payload.begin());
}

bool isExifAfterStrayBytes(std::span<const std::uint8_t> payload)
{
    if (isExif(payload))
        return false;
    const auto start = payload.first(std::min(payload.size(), strayBytes + exifName.size()));
    // ASCII letters alone, whatever the locale.
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    const auto sameLetter = [&lower](std::uint8_t byte, char name) {
        return lower(byte) == lower(static_cast<unsigned char>(name));
    };
    return std::search(start.begin(), start.end(), exifName.begin(), exifName.begin() + 5,
                       sameLetter) != start.end();
}

std::optional<std::pair<std::size_t, std::size_t>> thumbnailPlace(const Tiff& tiff)
{
    const std::uint32_t first = tiff.firstIfd();
    const std::uint32_t second = Ifd(tiff, first).next(tiff);
    // A chain that loops back would only name the first again.
    if (second == 0 || second == first)
        return std::nullopt;
    const Ifd ifd(tiff, second);
    const auto offsetEntry = ifd.find(tiff, thumbnailOffsetTag);
    const auto lengthEntry = ifd.find(tiff, thumbnailLengthTag);
    if (!offsetEntry || !lengthEntry)
        return std::nullopt;
    const auto offset = tiff.value(*offsetEntry);
    const auto length = tiff.value(*lengthEntry);
    if (!offset || !length || *length < 4)
        return std::nullopt;
    const std::span<const std::uint8_t> jpeg = tiff.bytes(*offset, *length);
    if (jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return std::nullopt;
    return std::pair<std::size_t, std::size_t>{*offset, *length};
}

std::optional<int> orientationOf(const Tiff& tiff)
{
    const Ifd ifd(tiff, tiff.firstIfd());
    const auto entry = ifd.find(tiff, orientationTag);
    // Browsers turn a picture only by one SHORT value; the window shows the
    // photo as the page will.
    constexpr std::uint32_t shortType = 3;
    if (!entry || tiff.u16(*entry + 2) != shortType || tiff.u32(*entry + 4) != 1)
        return std::nullopt;
    const auto value = tiff.value(*entry);
    if (!value || *value < 1 || *value > 8)
        return std::nullopt;
    return static_cast<int>(*value);
}

ExifSummary readExif(std::span<const std::uint8_t> payload)
{
    ExifSummary summary;
    if (!isExif(payload))
        return summary;
    try {
        // TIFF offsets count from the byte after the name.
        const Tiff tiff(payload.subspan(exifName.size()));
        summary.orientation = orientationOf(tiff).value_or(1);
        summary.thumbnail = thumbnailOf(tiff);
    } catch (const Unreadable&) {
        // What was read before stays.
    }
    return summary;
}

} // namespace photo
