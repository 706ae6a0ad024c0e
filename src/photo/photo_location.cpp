#include "photo_location.h"

#include "exif.h"
#include "tiff.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace photo {

namespace {

using Bytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

constexpr std::uint8_t soi = 0xD8;
constexpr std::uint8_t eoi = 0xD9;
constexpr std::uint8_t sos = 0xDA;
constexpr std::uint8_t app1 = 0xE1;

constexpr std::string_view xmpHeader{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view extendedXmpHeader{"http://ns.adobe.com/xmp/extension/\0", 35};

constexpr std::uint16_t exifIfdTag = 0x8769;
constexpr std::uint16_t gpsIfdTag = 0x8825;

// IFDs a chain may hold before it counts as a loop.
constexpr std::size_t longestChain = 16;

std::string_view textOf(Bytes bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

enum class Kind
{
    Other,
    Exif,
    Xmp,
    ExtendedXmp,
};

struct Segment
{
    std::size_t start = 0;   // its marker
    std::size_t payload = 0; // after its length
    std::size_t end = 0;
    Kind kind = Kind::Other;
    bool truncated = false; // the file ends inside it
};

struct Walk
{
    std::vector<Segment> segments;
    std::size_t end = 0; // the picture data, or what is no segment
    bool ranOut = false; // the bytes ended before the picture data
};

Kind kindOf(std::uint8_t marker, std::string_view payload)
{
    if (marker != app1)
        return Kind::Other;
    if (isExif({reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()}))
        return Kind::Exif;
    if (payload.starts_with(xmpHeader))
        return Kind::Xmp;
    if (payload.starts_with(extendedXmpHeader))
        return Kind::ExtendedXmp;
    return Kind::Other;
}

bool isJpeg(Bytes bytes)
{
    return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == soi;
}

// The segments after SOI, up to the SOS marker; what does not read as a
// segment ends them, as it ends them for a decoder.
Walk walkSegments(Bytes jpeg)
{
    Walk walk;
    std::size_t at = 2;
    for (;;) {
        walk.end = at;
        if (at >= jpeg.size()) {
            walk.ranOut = true;
            return walk;
        }
        if (jpeg[at] != 0xFF)
            return walk;
        std::size_t marker = at + 1;
        while (marker < jpeg.size() && jpeg[marker] == 0xFF) // fill bytes
            ++marker;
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
        const std::size_t length = std::size_t{jpeg[marker + 1]} << 8 | jpeg[marker + 2];
        if (length < 2)
            return walk;
        Segment segment;
        segment.start = at;
        segment.payload = marker + 3;
        segment.end = marker + 1 + length;
        segment.truncated = segment.end > jpeg.size();
        segment.end = std::min(segment.end, jpeg.size());
        segment.kind =
            kindOf(code, textOf(jpeg.subspan(segment.payload, segment.end - segment.payload)));
        walk.segments.push_back(segment);
        if (segment.truncated) {
            walk.end = jpeg.size();
            walk.ranOut = true;
            return walk;
        }
        at = segment.end;
    }
}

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

// Removes the GPS IFD from every IFD of the chain and from the Exif IFD.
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

std::optional<std::uint16_t> orientationIn(std::span<const std::uint8_t> body)
{
    try {
        if (const auto orientation = orientationOf(Tiff(body)))
            return static_cast<std::uint16_t>(*orientation);
    } catch (const Unreadable&) {
    }
    return std::nullopt;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A GPS property under any prefix: exif:GPSLatitude, a drone maker's
// GpsLongitude and the like.
bool isGpsName(std::string_view name)
{
    const std::size_t colon = name.rfind(':');
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    return local.size() >= 3 && std::equal(local.begin(), local.begin() + 3, "gps",
                                           [](char a, char b) { return (a | 0x20) == b; });
}

// Overwrites every GPS property of an XMP packet, an element or an
// attribute, with blanks: the markup stays well-formed and the segment
// keeps its length.
bool blankXmpGps(MutableBytes packet)
{
    const std::string_view xml = textOf(packet);
    bool blanked = false;
    const auto blank = [&](std::size_t from, std::size_t to) {
        std::fill(packet.begin() + static_cast<std::ptrdiff_t>(from),
                  packet.begin() + static_cast<std::ptrdiff_t>(to), std::uint8_t{' '});
        blanked = true;
    };
    const auto after = [&](std::string_view end, std::size_t from) {
        const std::size_t found = xml.find(end, from);
        if (found == std::string_view::npos)
            throw Unreadable{};
        return found + end.size();
    };
    const auto skipSpace = [&](std::size_t at) {
        while (at < xml.size() && isSpace(xml[at]))
            ++at;
        if (at == xml.size())
            throw Unreadable{};
        return at;
    };
    for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at)) {
        const std::string_view rest = xml.substr(at);
        if (rest.starts_with("<!--")) {
            at = after("-->", at);
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            at = after("]]>", at);
            continue;
        }
        if (rest.starts_with("<?")) {
            at = after("?>", at);
            continue;
        }
        if (rest.starts_with("</") || rest.starts_with("<!")) {
            at = after(">", at);
            continue;
        }
        std::size_t p = at + 1;
        while (p < xml.size() && !isSpace(xml[p]) && xml[p] != '/' && xml[p] != '>')
            ++p;
        const std::string_view name = xml.substr(at + 1, p - at - 1);
        if (name.empty())
            throw Unreadable{};
        bool empty = false;
        for (;;) {
            p = skipSpace(p);
            if (xml[p] == '>') {
                ++p;
                break;
            }
            if (xml[p] == '/') {
                if (p + 1 == xml.size() || xml[p + 1] != '>')
                    throw Unreadable{};
                p += 2;
                empty = true;
                break;
            }
            const std::size_t attribute = p;
            while (p < xml.size() && !isSpace(xml[p]) && xml[p] != '=' && xml[p] != '>' &&
                   xml[p] != '/')
                ++p;
            const std::string_view attributeName = xml.substr(attribute, p - attribute);
            p = skipSpace(p);
            if (attributeName.empty() || xml[p] != '=')
                throw Unreadable{};
            p = skipSpace(p + 1);
            if (xml[p] != '"' && xml[p] != '\'')
                throw Unreadable{};
            p = after(std::string_view(&xml[p], 1), p + 1);
            if (isGpsName(attributeName))
                blank(attribute, p);
        }
        if (isGpsName(name)) {
            if (!empty) {
                const std::string closing = "</" + std::string(name);
                std::size_t close = xml.find(closing, p);
                while (close != std::string_view::npos && close + closing.size() < xml.size() &&
                       !isSpace(xml[close + closing.size()]) && xml[close + closing.size()] != '>')
                    close = xml.find(closing, close + 1);
                if (close == std::string_view::npos)
                    throw Unreadable{};
                p = after(">", close);
            }
            blank(at, p);
        }
        at = p;
    }
    return blanked;
}

// Blanks the GPS properties of the extended XMP: put together from its
// segments, blanked as one packet and put back in place.
bool blankExtendedXmpGps(MutableBytes head, const std::vector<Segment>& segments)
{
    constexpr std::size_t guidSize = 32;
    constexpr std::size_t dataStart = extendedXmpHeader.size() + guidSize + 8;
    constexpr std::uint32_t largest = std::uint32_t{1} << 26;
    struct Part
    {
        std::size_t at; // in the head
        std::size_t offset;
        std::size_t size;
    };
    struct Packet
    {
        std::string text;
        std::vector<Part> parts;
    };
    std::map<std::string, Packet> packets; // by GUID
    for (const Segment& segment : segments) {
        if (segment.kind != Kind::ExtendedXmp)
            continue;
        const MutableBytes payload = head.subspan(segment.payload, segment.end - segment.payload);
        if (segment.truncated || payload.size() < dataStart)
            throw Unreadable{};
        const auto u32 = [&](std::size_t at) {
            return std::uint32_t{payload[at]} << 24 | std::uint32_t{payload[at + 1]} << 16 |
                   std::uint32_t{payload[at + 2]} << 8 | payload[at + 3];
        };
        const std::uint32_t full = u32(extendedXmpHeader.size() + guidSize);
        const std::uint32_t offset = u32(extendedXmpHeader.size() + guidSize + 4);
        const Bytes part = payload.subspan(dataStart);
        if (full > largest || offset > full || part.size() > full - offset)
            throw Unreadable{};
        Packet& packet =
            packets[std::string(textOf(payload.subspan(extendedXmpHeader.size(), guidSize)))];
        packet.text.resize(std::max<std::size_t>(packet.text.size(), full), ' ');
        std::copy(part.begin(), part.end(), packet.text.begin() + offset);
        packet.parts.push_back({segment.payload + dataStart, offset, part.size()});
    }
    bool blanked = false;
    for (auto& [guid, packet] : packets) {
        if (!blankXmpGps({reinterpret_cast<std::uint8_t*>(packet.text.data()), packet.text.size()}))
            continue;
        for (const Part& part : packet.parts)
            std::copy_n(packet.text.begin() + static_cast<std::ptrdiff_t>(part.offset), part.size,
                        head.begin() + static_cast<std::ptrdiff_t>(part.at));
        blanked = true;
    }
    return blanked;
}

// An EXIF segment that holds the orientation alone.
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

// The head without its EXIF and XMP segments, `inserted` in place of the first.
std::vector<std::uint8_t> headWithoutMetadata(Bytes head, const std::vector<Segment>& segments,
                                              const std::vector<std::uint8_t>& inserted)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(head.size() + inserted.size());
    std::size_t kept = 0;
    for (const Segment& segment : segments) {
        if (segment.kind == Kind::Other)
            continue;
        bytes.insert(bytes.end(), head.begin() + static_cast<std::ptrdiff_t>(kept),
                     head.begin() + static_cast<std::ptrdiff_t>(segment.start));
        if (kept == 0)
            bytes.insert(bytes.end(), inserted.begin(), inserted.end());
        kept = segment.end;
    }
    bytes.insert(bytes.end(), head.begin() + static_cast<std::ptrdiff_t>(kept), head.end());
    return bytes;
}

// Takes every position out of the metadata segments of `head`, in place;
// notes the first orientation found on the way. Throws Unreadable.
bool removePositions(std::vector<std::uint8_t>& head, const std::vector<Segment>& segments,
                     std::optional<std::uint16_t>& orientation)
{
    bool edited = false;
    for (const Segment& segment : segments) {
        const auto body = [&](std::size_t header) {
            if (segment.truncated || segment.end - segment.payload < header)
                throw Unreadable{};
            return MutableBytes(head).subspan(segment.payload + header,
                                              segment.end - segment.payload - header);
        };
        if (segment.kind == Kind::Exif) {
            if (!orientation)
                orientation = orientationIn(body(exifName.size()));
            edited = removeExifGps(body(exifName.size())) || edited;
        } else if (segment.kind == Kind::Xmp) {
            edited = blankXmpGps(body(xmpHeader.size())) || edited;
        }
    }
    return blankExtendedXmpGps(head, segments) || edited;
}

// True while the segments before the picture data reach past `start`, the
// first bytes of a longer file.
bool needsMore(std::span<const std::uint8_t> start)
{
    return isJpeg(start) && walkSegments(start).ranOut;
}

} // namespace

std::optional<LocationFreeHead> withoutLocation(std::span<const std::uint8_t> jpeg)
{
    if (!isJpeg(jpeg))
        return std::nullopt;
    const Walk walk = walkSegments(jpeg);
    const Bytes original = jpeg.first(walk.end);
    std::vector<std::uint8_t> head(original.begin(), original.end());
    std::optional<std::uint16_t> orientation;
    bool edited = false;
    try {
        edited = removePositions(head, walk.segments, orientation);
        // Values that overlap the structure around them (as only a damaged
        // or a crafted block has them) may leave it unreadable or with a
        // position still in it: an edit counts only when a second finds
        // nothing left to do.
        std::vector<std::uint8_t> again = head;
        std::optional<std::uint16_t> unused;
        if (edited && removePositions(again, walk.segments, unused))
            throw Unreadable{};
    } catch (const Unreadable&) {
        std::vector<std::uint8_t> minimal;
        if (orientation)
            minimal = orientationSegment(*orientation);
        return LocationFreeHead{headWithoutMetadata(original, walk.segments, minimal),
                                original.size()};
    }
    if (!edited)
        return std::nullopt;
    return LocationFreeHead{std::move(head), original.size()};
}

std::optional<LocationFreeHead> readWithoutLocation(const platform::ReadAt& readAt)
{
    // Enough for the metadata of most cameras and phones at one read.
    std::vector<std::uint8_t> start(std::size_t{1} << 17);
    std::size_t got = readAt(0, start);
    while (got == start.size() && needsMore(start)) {
        start.resize(start.size() * 2);
        got += readAt(got, std::span(start).subspan(got));
    }
    start.resize(got);
    return withoutLocation(start);
}

} // namespace photo
