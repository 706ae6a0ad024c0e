#pragma once

// The TIFF structure that EXIF blocks (and a multi-picture index) are made
// of: a header, then IFDs of 12-byte entries whose values sit in the entry or
// at an offset. Every read is checked against the structure's bounds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace photo {

// Metadata whose structure cannot be followed.
struct Unreadable
{
};

class Tiff
{
public:
    // Throws Unreadable unless `bytes` start with a TIFF header.
    explicit Tiff(std::span<const std::uint8_t> bytes);

    std::size_t size() const { return bytes_.size(); }
    // Throws Unreadable unless `count` bytes from `at` lie inside.
    void check(std::size_t at, std::size_t count) const;
    std::uint32_t u16(std::size_t at) const;
    std::uint32_t u32(std::size_t at) const;
    std::span<const std::uint8_t> bytes(std::size_t at, std::size_t count) const;
    // Where the first IFD is.
    std::uint32_t firstIfd() const { return u32(4); }

    // The value of a SHORT or LONG entry, its first where it holds more.
    std::optional<std::uint32_t> value(std::size_t entry) const;

protected:
    bool bigEndian() const { return bigEndian_; }

private:
    std::span<const std::uint8_t> bytes_;
    bool bigEndian_ = false;
};

// A TIFF structure changed in place; no byte moves unless asked.
class EditableTiff : public Tiff
{
public:
    explicit EditableTiff(std::span<std::uint8_t> bytes) : Tiff(bytes), writable_(bytes) {}

    void put16(std::size_t at, std::uint32_t value);
    void put32(std::size_t at, std::uint32_t value);
    void zero(std::size_t at, std::size_t count);
    // Moves `count` bytes from `from` to `to`, which may overlap.
    void move(std::size_t from, std::size_t to, std::size_t count);

private:
    std::span<std::uint8_t> writable_;
};

inline constexpr std::size_t ifdEntrySize = 12;

// The IFD at `offset`: its entries, checked to lie inside the structure.
struct Ifd
{
    std::size_t offset = 0;
    std::size_t count = 0;

    // Throws Unreadable.
    Ifd(const Tiff& tiff, std::size_t at);

    std::size_t entry(std::size_t i) const { return offset + 2 + i * ifdEntrySize; }
    std::size_t end() const { return entry(count); }

    // The next IFD's offset, 0 at the end of the chain; a writer may leave
    // the link out after the last IFD.
    std::uint32_t next(const Tiff& tiff) const;

    std::optional<std::size_t> find(const Tiff& tiff, std::uint32_t tag) const;
};

// The bytes of one value of a field type; throws Unreadable for an unknown
// type.
std::size_t valueSize(std::uint32_t type);

} // namespace photo
