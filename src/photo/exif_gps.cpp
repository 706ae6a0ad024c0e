#include "exif.h"
#include "location_edits.h"
#include "tiff.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace photo {

namespace {

constexpr std::uint16_t exifIfdTag = 0x8769;
constexpr std::uint16_t gpsIfdTag = 0x8825;
constexpr std::uint16_t interoperabilityIfdTag = 0xA005;
constexpr std::uint16_t subIfdsTag = 0x014A;
constexpr std::uint32_t shortType = 3;
constexpr std::uint32_t longType = 4;
constexpr std::uint32_t ifdType = 13;

// IFDs a chain may hold before it counts as a loop.
constexpr std::size_t longestChain = 16;
// IFDs below the chain that are looked into, before the block counts as one
// that loops.
constexpr std::size_t mostIfdsBelow = 64;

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

// An IFD below the chain, and whether it must be read. An interoperability
// IFD or a SubIFD that is no IFD at all (some cameras write a broken
// pointer) is passed over, as the tools that read positions pass over it;
// one that is read is followed as strictly as the EXIF IFD.
struct IfdBelow
{
    std::size_t offset;
    bool needed;
};

bool isIfd(const Tiff& tiff, std::size_t offset)
{
    try {
        const Ifd ifd(tiff, offset);
        return true;
    } catch (const Unreadable&) {
        return false;
    }
}

// The IFDs that the IFD at `offset` points to, where a GPS pointer may sit
// too, as tools that read positions follow them: its EXIF IFD, its
// interoperability IFD, its SubIFDs (one or several offsets, each a SHORT or
// a LONG as the entry's type says).
std::vector<IfdBelow> ifdsBelow(const Tiff& tiff, std::size_t offset)
{
    const Ifd ifd(tiff, offset);
    std::vector<IfdBelow> below;
    for (const std::uint16_t tag : {exifIfdTag, interoperabilityIfdTag, subIfdsTag}) {
        const std::optional<std::size_t> entry = ifd.find(tiff, tag);
        if (!entry)
            continue;
        const std::uint32_t type = tiff.u16(*entry + 2);
        const std::uint32_t count = tiff.u32(*entry + 4);
        const std::size_t size = type == shortType ? 2 : 4;
        if ((type != shortType && type != longType && type != ifdType) || count > mostIfdsBelow)
            throw Unreadable{};
        // Values that fit in the entry sit there.
        const std::size_t values = size * count <= 4 ? *entry + 8 : tiff.u32(*entry + 8);
        tiff.check(values, size * count);
        for (std::size_t i = 0; i < count; ++i)
            below.push_back({size == 2 ? tiff.u16(values + 2 * i) : tiff.u32(values + 4 * i),
                             tag == exifIfdTag});
    }
    return below;
}

} // namespace

bool removeExifGps(MutableBytes body)
{
    EditableTiff tiff(body);
    bool removed = false;
    std::vector<std::size_t> chain;
    std::vector<IfdBelow> toLookInto;
    for (std::size_t offset = tiff.firstIfd(); offset != 0; offset = Ifd(tiff, offset).next(tiff)) {
        if (chain.size() == longestChain || std::ranges::find(chain, offset) != chain.end())
            throw Unreadable{};
        chain.push_back(offset);
        removed = removeGpsPointers(tiff, offset) || removed;
        std::ranges::copy(ifdsBelow(tiff, offset), std::back_inserter(toLookInto));
    }
    // Each IFD below once, however many point to it. Within one that is
    // read, what cannot be followed may hide a position from this walk that
    // another tool finds: Unreadable.
    std::vector<std::size_t> lookedInto;
    while (!toLookInto.empty()) {
        const IfdBelow below = toLookInto.back();
        toLookInto.pop_back();
        if (std::ranges::find(lookedInto, below.offset) != lookedInto.end() ||
            (!below.needed && !isIfd(tiff, below.offset)))
            continue;
        if (lookedInto.size() == mostIfdsBelow)
            throw Unreadable{};
        lookedInto.push_back(below.offset);
        removed = removeGpsPointers(tiff, below.offset) || removed;
        std::ranges::copy(ifdsBelow(tiff, below.offset), std::back_inserter(toLookInto));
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
