/*
 * Splits the head of a JPEG into segments and names the kind of each from its marker and the first
 * bytes or contents of its payload. readHead fetches the bytes and repeats walkSegments over a
 * growing buffer until the walk no longer runs out, so both agree on where a head ends. The walk
 * keeps offsets into the buffer, not copies, and nothing is shared between calls.
 */
#include "jpeg_segments.h"

#include "exif.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace photo {

namespace {

constexpr std::uint8_t soi = 0xD8;
constexpr std::uint8_t eoi = 0xD9;
constexpr std::uint8_t sos = 0xDA;

// XMP as the tools that read positions find it in any APP1 segment: after
// another header, or after none.
bool looksLikeXmp(std::string_view payload)
{
    if (payload.starts_with(std::string_view("XMP\0", 4)) || payload.starts_with("http"))
        return true;
    constexpr std::array<std::string_view, 4> marks = {"<?xpacket", "<x:xmpmeta", "<rdf:RDF",
                                                       "<exif:"};
    return std::ranges::any_of(
        marks, [payload](std::string_view mark) { return payload.find(mark) != payload.npos; });
}

// Exact headers are tested before the loose searches: xmpHeader itself starts with "http", so
// looksLikeXmp would claim proper XMP as StrayXmp if asked sooner.
SegmentKind kindOf(std::uint8_t marker, std::string_view payload)
{
    if (marker == app13 &&
        (payload.starts_with(photoshopHeader) || payload.starts_with(oldPhotoshopHeader)))
        return SegmentKind::Photoshop;
    if (marker == app2 && payload.starts_with(mpfHeader))
        return SegmentKind::Mpf;
    if (marker != app1)
        return SegmentKind::Other;
    if (isExif({reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()}))
        return SegmentKind::Exif;
    if (payload.starts_with(xmpHeader))
        return SegmentKind::Xmp;
    if (payload.starts_with(extendedXmpHeader))
        return SegmentKind::ExtendedXmp;
    if (isExifAfterStrayBytes(
            {reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()}))
        return SegmentKind::StrayExif;
    if (looksLikeXmp(payload))
        return SegmentKind::StrayXmp;
    return SegmentKind::Other;
}

// True while the segments before the picture data reach past `start`, the
// first bytes of a longer file.
bool needsMore(Bytes start)
{
    return isJpeg(start) && walkSegments(start).ranOut;
}

} // namespace

bool isJpeg(Bytes bytes)
{
    return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == soi;
}

Walk walkSegments(Bytes jpeg)
{
    Walk walk;
    // Skips SOI without looking at it, so callers check isJpeg first.
    std::size_t at = 2;
    for (;;) {
        walk.end = at;
        // Also reached when a segment ends exactly with the bytes: the marker after it is still
        // unseen.
        if (at >= jpeg.size()) {
            walk.ranOut = true;
            return walk;
        }
        if (jpeg[at] != 0xFF)
            return walk;
        std::size_t marker = at + 1;
        while (marker < jpeg.size() && jpeg[marker] == 0xFF) // fill bytes
            ++marker;
        // The code and both length bytes must be there before they are read.
        if (marker + 3 > jpeg.size()) {
            walk.ranOut = true;
            return walk;
        }
        const std::uint8_t code = jpeg[marker];
        if (code == sos || code == eoi || code == 0)
            return walk;
        if (code == 0x01 || code == soi || (code >= 0xD0 && code <= 0xD7)) {
            at = marker + 1; // no length
            continue;
        }
        // The length counts its own two bytes but not the marker. With the code at 3 and a length
        // of 16, the payload starts at 6 and ends at 20, 14 bytes long.
        const std::size_t length = std::size_t{jpeg[marker + 1]} << 8 | jpeg[marker + 2];
        if (length < 2)
            return walk;
        Segment segment;
        segment.start = at;
        segment.payload = marker + 3;
        segment.end = marker + 1 + length;
        segment.truncated = segment.end > jpeg.size();
        // Cannot fall below the payload's start, given the two checks above, so the subtraction
        // below does not wrap.
        segment.end = std::min(segment.end, jpeg.size());
        segment.kind =
            kindOf(code, textOf(jpeg.subspan(segment.payload, segment.end - segment.payload)));
        if (walk.segments.size() == mostSegments)
            throw std::runtime_error("the photo's head has too many segments to copy");
        walk.segments.push_back(segment);
        if (segment.truncated) {
            walk.end = jpeg.size();
            walk.ranOut = true;
            return walk;
        }
        at = segment.end;
    }
}

std::vector<std::uint8_t> readHead(const platform::ReadAt& readAt, std::uint64_t offset,
                                   std::size_t first)
{
    std::vector<std::uint8_t> start(first);
    std::size_t got = readAt(offset, start);
    // A short read means the file has ended, so a larger buffer would bring nothing. `first` must
    // be at least 2, or isJpeg fails and the loop never starts.
    while (got == start.size() && needsMore(start)) {
        if (start.size() > largestHead)
            throw std::runtime_error("the photo's head is too large to copy");
        // One byte past the limit tells a head that fits from one that goes on: from 64 KiB the
        // buffer doubles to 16 MiB, then grows by one byte, and if that is still not enough the
        // next round throws.
        start.resize(std::min(start.size() * 2, largestHead + 1));
        got += readAt(offset + got, std::span(start).subspan(got));
    }
    start.resize(got);
    return start;
}

// A view into the same memory, valid only as long as `bytes` is.
std::string_view textOf(Bytes bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Beyond four bytes, only the last four count; no bytes give 0.
std::uint32_t bigEndian(Bytes bytes)
{
    std::uint32_t value = 0;
    for (const std::uint8_t byte : bytes)
        value = value << 8 | byte;
    return value;
}

// `size` is at most 4, as a wider shift of 32 bits is undefined. 0x0102 in 2 bytes appends 01, 02;
// higher bytes that don't fit are dropped.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, std::size_t size)
{
    for (std::size_t i = size; i-- > 0;)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// True for no bytes at all.
bool allZero(Bytes bytes)
{
    return std::ranges::all_of(bytes, [](std::uint8_t byte) { return byte == 0; });
}

} // namespace photo
