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

// An IFD below the chain, and whether one that cannot be read makes the
// whole block unreadable: the EXIF IFD's does, while a broken
// interoperability IFD or SubIFD, which some cameras write, is what no tool
// reads a position from.
struct IfdBelow
{
    std::size_t offset;
    bool needed;
};

// The IFDs that the IFD at `offset` points to, where a GPS pointer may sit
// too, as tools that read positions follow them: its EXIF IFD, its
// interoperability IFD, its SubIFDs (one or several offsets).
std::vector<IfdBelow> ifdsBelow(const Tiff& tiff, std::size_t offset)
{
    const Ifd ifd(tiff, offset);
    std::vector<IfdBelow> below;
    for (const std::uint16_t tag : {exifIfdTag, interoperabilityIfdTag, subIfdsTag}) {
        const std::optional<std::size_t> entry = ifd.find(tiff, tag);
        if (!entry)
            continue;
        const bool needed = tag == exifIfdTag;
        const std::uint32_t count = tiff.u32(*entry + 4);
        if (count == 1) {
            below.push_back({tiff.u32(*entry + 8), needed});
            continue;
        }
        const std::uint32_t type = tiff.u16(*entry + 2);
        if ((type != longType && type != ifdType) || count > mostIfdsBelow)
            throw Unreadable{};
        const std::size_t values = tiff.u32(*entry + 8);
        tiff.check(values, std::size_t{4} * count);
        for (std::size_t i = 0; i < count; ++i)
            below.push_back({tiff.u32(values + 4 * i), needed});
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
    // Each IFD below once, however many point to it.
    std::vector<std::size_t> lookedInto;
    while (!toLookInto.empty()) {
        const IfdBelow ifd = toLookInto.back();
        toLookInto.pop_back();
        if (std::ranges::find(lookedInto, ifd.offset) != lookedInto.end())
            continue;
        if (lookedInto.size() == mostIfdsBelow)
            throw Unreadable{};
        lookedInto.push_back(ifd.offset);
        try {
            // Whole or not at all: nothing is moved before the IFD is read.
            const std::vector<IfdBelow> further = ifdsBelow(tiff, ifd.offset);
            removed = removeGpsPointers(tiff, ifd.offset) || removed;
            std::ranges::copy(further, std::back_inserter(toLookInto));
        } catch (const Unreadable&) {
            if (ifd.needed)
                throw;
        }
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
