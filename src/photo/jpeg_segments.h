#pragma once

// The segments of a JPEG's head, before its picture data, as the edits of a
// copy's metadata see them: where each lies and what it holds; and the byte
// helpers that these edits share.

#include "platform/export_folder.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace photo {

using Bytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

inline constexpr std::uint8_t app1 = 0xE1;
inline constexpr std::uint8_t app2 = 0xE2;
inline constexpr std::uint8_t app13 = 0xED;

// What starts the payload of each kind of segment.
inline constexpr std::string_view xmpHeader{"http://ns.adobe.com/xap/1.0/\0", 29};
inline constexpr std::string_view extendedXmpHeader{"http://ns.adobe.com/xmp/extension/\0", 35};
inline constexpr std::string_view photoshopHeader{"Photoshop 3.0\0", 14};
inline constexpr std::string_view oldPhotoshopHeader{"Adobe_Photoshop2.5:"};
inline constexpr std::string_view mpfHeader{"MPF\0", 4};

enum class SegmentKind
{
    Other,
    Exif,
    Xmp,
    ExtendedXmp,
    Photoshop, // IPTC among its resources
    Mpf,       // the index of the pictures after the first
    StrayExif, // EXIF after stray bytes, which only some tools find
    StrayXmp,  // XMP under another header than its own, which tools still read
};

struct Segment
{
    std::size_t start = 0;   // its marker
    std::size_t payload = 0; // after its length
    std::size_t end = 0;
    SegmentKind kind = SegmentKind::Other;
    bool truncated = false; // the file ends inside it
};

struct Walk
{
    std::vector<Segment> segments;
    std::size_t end = 0; // the picture data, or what is no segment
    bool ranOut = false; // the bytes ended before the picture data
};

// The most bytes and segments a head may have: several times any camera's,
// phone's or editor's. A copy's edits and their check hold a head several
// times over, so a photo with a larger one is refused (std::runtime_error)
// rather than read into memory whole.
inline constexpr std::size_t largestHead = std::size_t{16} << 20;
inline constexpr std::size_t mostSegments = std::size_t{1} << 16;

bool isJpeg(Bytes bytes);

// The segments after SOI, up to the SOS marker; what does not read as a
// segment ends them, as it ends them for a decoder. Throws
// std::runtime_error past mostSegments.
Walk walkSegments(Bytes jpeg);

// The first bytes of the file from `offset` on, as far as the segments
// before its picture data reach; `first` bytes are read at first. Throws
// std::runtime_error for a head past largestHead.
std::vector<std::uint8_t> readHead(const platform::ReadAt& readAt, std::uint64_t offset,
                                   std::size_t first);

std::string_view textOf(Bytes bytes);
std::uint32_t bigEndian(Bytes bytes);
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, std::size_t size);
bool allZero(Bytes bytes);

} // namespace photo
