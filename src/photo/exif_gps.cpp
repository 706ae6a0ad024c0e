#include "exif.h"
#include "location_edits.h"
#include "tiff.h"

#include <algorithm>

namespace photo {

namespace {

constexpr std::uint16_t exifIfdTag = 0x8769;
constexpr std::uint16_t gpsIfdTag = 0x8825;

// IFDs a chain may hold before it counts as a loop.
constexpr std::size_t longestChain = 16;

// Zeroes the GPS IFD at `offset`, its values outside it first.
void zeroGpsIfd(EditableTiff& tiff, std::size_t offset)
{
    const Ifd gps(tiff, offset);
    for (std::size_t i = 0; i < gps.count; ++i) {
        const std::size_t entry = gps.entry(i);
        const std::uint64_t size =
            std::uint64_t{valueSize(tiff.u16(entry + 2))} * tiff.u32(entry + 4);
        if (size > 4) {
            if (size > tiff.size())
                throw Unreadable{};
            tiff.zero(tiff.u32(entry + 8), static_cast<std::size_t>(size));
        }
    }
    tiff.zero(offset, gps.end() - offset + (gps.end() + 4 <= tiff.size() ? 4 : 0));
}

// Takes the GPS pointers out of the IFD at `offset`: the entries after each
// and the link to the next IFD move up one place, no other byte moves.
bool removeGpsPointers(EditableTiff& tiff, std::size_t offset)
{
    bool removed = false;
    for (;;) {
        const Ifd ifd(tiff, offset);
        const std::optional<std::size_t> pointer = ifd.find(tiff, gpsIfdTag);
        if (!pointer)
            return removed;
        zeroGpsIfd(tiff, tiff.u32(*pointer + 8));
        const std::size_t tail = ifd.end() + 4 <= tiff.size() ? ifd.end() + 4 : ifd.end();
        tiff.move(*pointer + ifdEntrySize, *pointer, tail - *pointer - ifdEntrySize);
        tiff.zero(tail - ifdEntrySize, ifdEntrySize);
        tiff.put16(offset, static_cast<std::uint32_t>(ifd.count - 1));
        removed = true;
    }
}

} // namespace

bool removeExifGps(MutableBytes body)
{
    EditableTiff tiff(body);
    bool removed = false;
    std::vector<std::size_t> seen;
    for (std::size_t offset = tiff.firstIfd(); offset != 0; offset = Ifd(tiff, offset).next(tiff)) {
        if (seen.size() == longestChain || std::ranges::find(seen, offset) != seen.end())
            throw Unreadable{};
        seen.push_back(offset);
        removed = removeGpsPointers(tiff, offset) || removed;
        const Ifd ifd(tiff, offset);
        if (const auto exif = ifd.find(tiff, exifIfdTag))
            removed = removeGpsPointers(tiff, tiff.u32(*exif + 8)) || removed;
    }
    return removed;
}

std::optional<std::uint16_t> orientationIn(Bytes body)
{
    try {
        if (const auto orientation = orientationOf(Tiff(body)))
            return static_cast<std::uint16_t>(*orientation);
    } catch (const Unreadable&) {
    }
    return std::nullopt;
}

std::vector<std::uint8_t> orientationSegment(std::uint16_t orientation)
{
    const auto high = static_cast<std::uint8_t>(orientation >> 8);
    const auto low = static_cast<std::uint8_t>(orientation);
    return {0xFF, app1, 0,   34,                               // the length
            'E',  'x',  'i', 'f', 0, 0,                        //
            'M',  'M',  0,   42,  0, 0, 0, 8,                  // IFD0 right after the header
            0,    1,                                           // one entry
            0x01, 0x12, 0,   3,   0, 0, 0, 1, high, low, 0, 0, // Orientation, one SHORT
            0,    0,    0,   0};                               // no next IFD
}

} // namespace photo
