/*
 * Reads and edits a TIFF block in place: the constructor settles the byte order from the first two
 * bytes, and multi-byte numbers are then put together or taken apart byte by byte to match. Reads
 * and writes go through check, which throws Unreadable before a byte outside the block is touched.
 * Ifd keeps only offsets, so its calls need the Tiff it was built from.
 */
#include "tiff.h"

#include <algorithm>
#include <cstring>

namespace photo {

Tiff::Tiff(std::span<const std::uint8_t> bytes) : bytes_(bytes)
{
    check(0, 8);
    if (bytes[0] == 'M' && bytes[1] == 'M')
        bigEndian_ = true;
    else if (bytes[0] != 'I' || bytes[1] != 'I')
        throw Unreadable{};
    if (u16(2) != 42)
        throw Unreadable{};
}

void Tiff::check(std::size_t at, std::size_t count) const
{
    // Subtracts because at + count could wrap around. Of 10 bytes, 2 at offset 8 pass and 3 throw.
    if (at > bytes_.size() || count > bytes_.size() - at)
        throw Unreadable{};
}

std::uint32_t Tiff::u16(std::size_t at) const
{
    check(at, 2);
    const std::uint32_t a = bytes_[at];
    const std::uint32_t b = bytes_[at + 1];
    return bigEndian_ ? a << 8 | b : b << 8 | a;
}

std::uint32_t Tiff::u32(std::size_t at) const
{
    const std::uint32_t high = u16(bigEndian_ ? at : at + 2);
    const std::uint32_t low = u16(bigEndian_ ? at + 2 : at);
    return high << 16 | low;
}

std::span<const std::uint8_t> Tiff::bytes(std::size_t at, std::size_t count) const
{
    check(at, count);
    return bytes_.subspan(at, count);
}

std::optional<std::uint32_t> Tiff::value(std::size_t entry) const
{
    switch (u16(entry + 2)) {
    case 3:
        // A SHORT fills the first two bytes of the four-byte field in either order; read by u32, a
        // big-endian 5 would come out as 0x50000.
        return u16(entry + 8);
    case 4:
        return u32(entry + 8);
    default:
        return std::nullopt;
    }
}

void EditableTiff::put16(std::size_t at, std::uint32_t value)
{
    check(at, 2);
    const auto high = static_cast<std::uint8_t>(value >> 8);
    const auto low = static_cast<std::uint8_t>(value);
    writable_[at] = bigEndian() ? high : low;
    writable_[at + 1] = bigEndian() ? low : high;
}

void EditableTiff::put32(std::size_t at, std::uint32_t value)
{
    // Checked whole, so a throw leaves no half-written number.
    check(at, 4);
    for (std::size_t i = 0; i < 4; ++i)
        writable_[at + (bigEndian() ? 3 - i : i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

void EditableTiff::zero(std::size_t at, std::size_t count)
{
    check(at, count);
    std::fill_n(writable_.begin() + static_cast<std::ptrdiff_t>(at), count, std::uint8_t{0});
}

void EditableTiff::move(std::size_t from, std::size_t to, std::size_t count)
{
    check(from, count);
    check(to, count);
    // The two ranges may overlap.
    std::memmove(writable_.data() + to, writable_.data() + from, count);
}

Ifd::Ifd(const Tiff& tiff, std::size_t at) : offset(at), count(tiff.u16(at))
{
    tiff.check(at + 2, count * ifdEntrySize);
}

std::uint32_t Ifd::next(const Tiff& tiff) const
{
    // A link cut short reads as 0, like a zero link, and does not throw.
    return end() + 4 <= tiff.size() ? tiff.u32(end()) : 0;
}

std::optional<std::size_t> Ifd::find(const Tiff& tiff, std::uint32_t tag) const
{
    // Entries need not be sorted; of duplicates, the first wins.
    for (std::size_t i = 0; i < count; ++i)
        if (tiff.u16(entry(i)) == tag)
            return entry(i);
    return std::nullopt;
}

std::size_t valueSize(std::uint32_t type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1; // BYTE, ASCII, SBYTE, UNDEFINED
    case 3:
    case 8:
        return 2; // SHORT, SSHORT
    case 4:
    case 9:
    case 11:
    case 13:
        return 4; // LONG, SLONG, FLOAT, IFD
    case 5:
    case 10:
    case 12:
        return 8; // RATIONAL, SRATIONAL, DOUBLE
    default:
        throw Unreadable{};
    }
}

} // namespace photo
