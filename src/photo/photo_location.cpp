#include "photo_location.h"

#include "exif.h"
#include "tiff.h"

#include <QCryptographicHash>
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <stdexcept>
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
constexpr std::uint8_t app2 = 0xE2;
constexpr std::uint8_t app13 = 0xED;

constexpr std::string_view xmpHeader{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view extendedXmpHeader{"http://ns.adobe.com/xmp/extension/\0", 35};
constexpr std::string_view photoshopHeader{"Photoshop 3.0\0", 14};
constexpr std::string_view oldPhotoshopHeader{"Adobe_Photoshop2.5:"};
constexpr std::string_view mpfHeader{"MPF\0", 4};

constexpr std::uint16_t iptcResource = 0x0404;
constexpr std::uint16_t iptcDigestResource = 0x0425;
constexpr std::size_t digestSize = 16;
constexpr std::uint16_t mpEntryTag = 0xB002;
constexpr std::size_t mpEntrySize = 16;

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
    Photoshop, // IPTC among its resources
    Mpf,       // the index of the pictures after the first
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
    if (marker == app13 &&
        (payload.starts_with(photoshopHeader) || payload.starts_with(oldPhotoshopHeader)))
        return Kind::Photoshop;
    if (marker == app2 && payload.starts_with(mpfHeader))
        return Kind::Mpf;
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

// A property that names the place: a city, a country, a location with all
// inside it, under the prefixes that writers give these namespaces.
bool isPlaceName(std::string_view name)
{
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view prefix = name.substr(0, colon);
    const std::string_view local = name.substr(colon + 1);
    const auto among = [&](std::initializer_list<std::string_view> names) {
        return std::ranges::find(names, local) != names.end();
    };
    if (prefix == "photoshop")
        return among({"City", "State", "Country"});
    if (prefix == "Iptc4xmpCore")
        return among({"Location", "CountryCode"});
    if (prefix == "Iptc4xmpExt")
        return among({"LocationCreated", "LocationShown", "Sublocation", "City", "ProvinceState",
                      "CountryName", "CountryCode", "WorldRegion", "LocationName", "LocationId"});
    return false;
}

bool isPositionName(std::string_view name)
{
    return isGpsName(name) || isPlaceName(name);
}

// Overwrites every GPS and place property of an XMP packet, an element or an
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
            if (isPositionName(attributeName))
                blank(attribute, p);
        }
        if (isPositionName(name)) {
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

// The head without its EXIF, XMP and Photoshop segments, `inserted` in place
// of the first.
std::vector<std::uint8_t> headWithoutMetadata(Bytes head, const std::vector<Segment>& segments,
                                              const std::vector<std::uint8_t>& inserted)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(head.size() + inserted.size());
    std::size_t kept = 0;
    for (const Segment& segment : segments) {
        if (segment.kind == Kind::Other || segment.kind == Kind::Mpf)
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

std::uint32_t bigEndian(Bytes bytes)
{
    std::uint32_t value = 0;
    for (const std::uint8_t byte : bytes)
        value = value << 8 | byte;
    return value;
}

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, std::size_t size)
{
    for (std::size_t i = size; i-- > 0;)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool allZero(Bytes bytes)
{
    return std::ranges::all_of(bytes, [](std::uint8_t byte) { return byte == 0; });
}

// One resource of a Photoshop segment.
struct Resource
{
    std::uint16_t id = 0;
    std::size_t start = 0; // "8BIM", in the segment's resources
    std::size_t data = 0;
    std::size_t size = 0;
    std::size_t end = 0; // after the data's padding
};

// The resources that `block` is made of, each whole in it; zeros may follow
// them. Throws Unreadable.
std::vector<Resource> resourcesOf(Bytes block)
{
    std::vector<Resource> resources;
    std::size_t at = 0;
    while (at < block.size()) {
        const Bytes rest = block.subspan(at);
        if (!textOf(rest).starts_with("8BIM")) {
            if (!allZero(rest))
                throw Unreadable{};
            break;
        }
        if (rest.size() < 7)
            throw Unreadable{};
        Resource resource;
        resource.id = static_cast<std::uint16_t>(bigEndian(rest.subspan(4, 2)));
        resource.start = at;
        const std::size_t name = (std::size_t{rest[6]} + 2) & ~std::size_t{1};
        if (rest.size() < 6 + name + 4)
            throw Unreadable{};
        resource.size = bigEndian(rest.subspan(6 + name, 4));
        resource.data = at + 6 + name + 4;
        if (resource.size > block.size() - resource.data)
            throw Unreadable{};
        resource.end = std::min(resource.data + resource.size + resource.size % 2, block.size());
        resources.push_back(resource);
        at = resource.end;
    }
    return resources;
}

// The IPTC datasets of the place: content location code and name, city,
// sub-location, province or state, country code and name.
bool isPlaceDataset(std::uint8_t record, std::uint8_t dataset)
{
    constexpr std::array<std::uint8_t, 7> places{26, 27, 90, 92, 95, 100, 101};
    return record == 2 && std::ranges::find(places, dataset) != places.end();
}

// The IPTC datasets of `iim` without those of the place, each that repeats
// too. Throws Unreadable.
std::vector<std::uint8_t> withoutPlaceDatasets(Bytes iim)
{
    std::vector<std::uint8_t> kept;
    std::size_t at = 0;
    while (at < iim.size()) {
        const Bytes rest = iim.subspan(at);
        if (rest[0] != 0x1C) {
            if (!allZero(rest))
                throw Unreadable{};
            kept.insert(kept.end(), rest.begin(), rest.end()); // padding
            break;
        }
        if (rest.size() < 5)
            throw Unreadable{};
        std::size_t header = 5;
        std::size_t size = bigEndian(rest.subspan(3, 2));
        if (size & 0x8000) { // the length's own length, then the length
            const std::size_t digits = size & 0x7FFF;
            if (digits == 0 || digits > 4 || rest.size() < 5 + digits)
                throw Unreadable{};
            size = bigEndian(rest.subspan(5, digits));
            header += digits;
        }
        if (size > rest.size() - header)
            throw Unreadable{};
        if (!isPlaceDataset(rest[1], rest[2]))
            kept.insert(kept.end(), rest.begin(),
                        rest.begin() + static_cast<std::ptrdiff_t>(header + size));
        at += header + size;
    }
    return kept;
}

std::vector<std::uint8_t> md5(const std::vector<std::vector<std::uint8_t>>& parts)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (const auto& part : parts)
        hash.addData(QByteArrayView(part.data(), static_cast<qsizetype>(part.size())));
    const QByteArray digest = hash.result();
    return {digest.begin(), digest.end()};
}

// Photoshop's resources in a head: those of one segment, or of several in a
// row where Photoshop goes on with a block that outgrows a segment, read as
// one as the IPTC tools read them.
struct PhotoshopBlock
{
    struct Part
    {
        std::size_t at = 0; // a segment's share of the resources, in the head
        std::size_t size = 0;
    };
    std::size_t start = 0;   // the first segment's marker
    std::size_t payload = 0; // the first segment's, after its length
    std::size_t end = 0;     // after the last segment
    std::vector<Part> parts;
    std::vector<std::uint8_t> resources; // the parts joined
};

// The Photoshop blocks of `head`. Throws Unreadable.
std::vector<PhotoshopBlock> photoshopBlocks(Bytes head, const std::vector<Segment>& segments)
{
    std::vector<PhotoshopBlock> blocks;
    for (const Segment& segment : segments) {
        if (segment.kind != Kind::Photoshop)
            continue;
        if (segment.truncated)
            throw Unreadable{};
        const Bytes payload = head.subspan(segment.payload, segment.end - segment.payload);
        const bool current = textOf(payload).starts_with(photoshopHeader);
        const std::size_t header = current ? photoshopHeader.size() : oldPhotoshopHeader.size();
        // Only a segment right after another goes on with its block.
        if (blocks.empty() || !current || blocks.back().end != segment.start)
            blocks.push_back({segment.start, segment.payload, segment.end, {}, {}});
        PhotoshopBlock& block = blocks.back();
        block.end = segment.end;
        block.parts.push_back({segment.payload + header, payload.size() - header});
        block.resources.insert(block.resources.end(),
                               payload.begin() + static_cast<std::ptrdiff_t>(header),
                               payload.end());
    }
    return blocks;
}

// `resources` with each IPTC resource's datasets replaced by the next of
// `iptc` and a digest equal to `oldDigest` replaced by `newDigest`.
std::vector<std::uint8_t> withIptcReplaced(Bytes resources, const std::vector<Resource>& found,
                                           const std::vector<std::vector<std::uint8_t>>& iptc,
                                           std::size_t& next, Bytes oldDigest, Bytes newDigest)
{
    std::vector<std::uint8_t> edited;
    const auto copy = [&](std::size_t from, std::size_t to) {
        edited.insert(edited.end(), resources.begin() + static_cast<std::ptrdiff_t>(from),
                      resources.begin() + static_cast<std::ptrdiff_t>(to));
    };
    std::size_t end = 0;
    for (const Resource& resource : found) {
        copy(end, resource.start);
        end = resource.end;
        if (resource.id == iptcResource) {
            const std::vector<std::uint8_t>& datasets = iptc[next++];
            copy(resource.start, resource.data - 4);
            appendBigEndian(edited, static_cast<std::uint32_t>(datasets.size()), 4);
            edited.insert(edited.end(), datasets.begin(), datasets.end());
            if (datasets.size() % 2 != 0)
                edited.push_back(0);
            continue;
        }
        if (resource.id == iptcDigestResource && resource.size == digestSize &&
            std::ranges::equal(resources.subspan(resource.data, digestSize), oldDigest)) {
            copy(resource.start, resource.data);
            edited.insert(edited.end(), newDigest.begin(), newDigest.end());
            copy(resource.data + digestSize, end);
            continue;
        }
        copy(resource.start, end);
    }
    copy(end, resources.size());
    return edited;
}

// `head` with the IPTC place datasets taken out of its Photoshop blocks,
// which shrink; an IPTC digest that matched the IPTC before matches it
// after. Nothing when no block holds a place. Throws Unreadable.
std::optional<std::vector<std::uint8_t>> withoutIptcPlaces(Bytes head,
                                                           const std::vector<Segment>& segments)
{
    const std::vector<PhotoshopBlock> blocks = photoshopBlocks(head, segments);
    std::vector<std::vector<Resource>> resources;
    std::vector<std::vector<std::uint8_t>> before;
    std::vector<std::vector<std::uint8_t>> after;
    for (const PhotoshopBlock& block : blocks) {
        resources.push_back(resourcesOf(block.resources));
        for (const Resource& resource : resources.back()) {
            if (resource.id != iptcResource)
                continue;
            const Bytes iim = Bytes(block.resources).subspan(resource.data, resource.size);
            before.emplace_back(iim.begin(), iim.end());
            after.push_back(withoutPlaceDatasets(iim));
        }
    }
    if (before == after)
        return std::nullopt;
    const std::vector<std::uint8_t> oldDigest = md5(before);
    const std::vector<std::uint8_t> newDigest = md5(after);

    // Each block as one segment, or as few as hold it: the first keeps its
    // marker and header, the others continue it as Photoshop does.
    constexpr std::size_t largestPayload = 0xFFFF - 2;
    std::vector<std::uint8_t> edited;
    std::size_t copied = 0;
    std::size_t iim = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const PhotoshopBlock& block = blocks[b];
        const std::vector<std::uint8_t> rebuilt =
            withIptcReplaced(block.resources, resources[b], after, iim, oldDigest, newDigest);
        edited.insert(edited.end(), head.begin() + static_cast<std::ptrdiff_t>(copied),
                      head.begin() + static_cast<std::ptrdiff_t>(block.parts.front().at));
        std::size_t header = block.parts.front().at - block.payload;
        std::size_t written = 0;
        do {
            if (written != 0) {
                edited.insert(edited.end(), {0xFF, app13, 0, 0});
                edited.insert(edited.end(), photoshopHeader.begin(), photoshopHeader.end());
                header = photoshopHeader.size();
            }
            const std::size_t part = std::min(largestPayload - header, rebuilt.size() - written);
            edited.insert(edited.end(), rebuilt.begin() + static_cast<std::ptrdiff_t>(written),
                          rebuilt.begin() + static_cast<std::ptrdiff_t>(written + part));
            written += part;
            const std::size_t length = header + part + 2;
            const std::size_t lengthAt = edited.size() - part - header - 2;
            edited[lengthAt] = static_cast<std::uint8_t>(length >> 8);
            edited[lengthAt + 1] = static_cast<std::uint8_t>(length);
        } while (written < rebuilt.size());
        copied = block.end;
    }
    edited.insert(edited.end(), head.begin() + static_cast<std::ptrdiff_t>(copied), head.end());
    return edited;
}

// The IPTC place datasets of the Photoshop blocks of `head` taken out in
// place, zeros after the datasets that stay; a digest that matched is
// brought up to date. Throws Unreadable.
bool blankIptcPlaces(MutableBytes head, const std::vector<Segment>& segments)
{
    bool blanked = false;
    for (PhotoshopBlock& found : photoshopBlocks(head, segments)) {
        const MutableBytes block(found.resources);
        const std::vector<Resource> resources = resourcesOf(block);
        bool edited = false;
        for (const Resource& resource : resources) {
            if (resource.id != iptcResource)
                continue;
            const MutableBytes iim = block.subspan(resource.data, resource.size);
            std::vector<std::uint8_t> kept = withoutPlaceDatasets(iim);
            if (kept.size() == iim.size())
                continue;
            kept.resize(iim.size(), 0);
            const std::vector<std::uint8_t> oldDigest = md5({{iim.begin(), iim.end()}});
            std::ranges::copy(kept, iim.begin());
            for (const Resource& digest : resources)
                if (digest.id == iptcDigestResource && digest.size == digestSize &&
                    std::ranges::equal(block.subspan(digest.data, digestSize), oldDigest))
                    std::ranges::copy(md5({kept}),
                                      block.begin() + static_cast<std::ptrdiff_t>(digest.data));
            edited = true;
        }
        if (!edited)
            continue;
        std::size_t from = 0;
        for (const PhotoshopBlock::Part& part : found.parts) {
            std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(from), part.size,
                        head.begin() + static_cast<std::ptrdiff_t>(part.at));
            from += part.size;
        }
        blanked = true;
    }
    return blanked;
}

// True while the segments before the picture data reach past `start`, the
// first bytes of a longer file.
bool needsMore(std::span<const std::uint8_t> start)
{
    return isJpeg(start) && walkSegments(start).ranOut;
}

// The first bytes of the file from `offset` on, as far as the segments
// before its picture data reach.
std::vector<std::uint8_t> readHead(const platform::ReadAt& readAt, std::uint64_t offset,
                                   std::size_t first)
{
    std::vector<std::uint8_t> start(first);
    std::size_t got = readAt(offset, start);
    while (got == start.size() && needsMore(start)) {
        start.resize(start.size() * 2);
        got += readAt(offset + got, std::span(start).subspan(got));
    }
    start.resize(got);
    return start;
}

// The head edited, or nothing when it names no place. Throws Unreadable.
std::optional<std::vector<std::uint8_t>> editedHead(Bytes head,
                                                    std::optional<std::uint16_t>& orientation)
{
    const Walk walk = walkSegments(head);
    std::vector<std::uint8_t> edited(head.begin(), head.end());
    const bool inPlace = removePositions(edited, walk.segments, orientation);
    if (auto shorter = withoutIptcPlaces(edited, walk.segments))
        return shorter;
    if (!inPlace)
        return std::nullopt;
    return edited;
}

// Where the MP entries of the first MPF segment of `head` give the offset of
// a picture: in the head, with the MPF's TIFF header.
struct PictureOffsets
{
    std::size_t tiff = 0;             // the MPF's TIFF header, in the head
    std::vector<std::size_t> entries; // each picture's offset, in the TIFF structure
};

std::optional<PictureOffsets> pictureOffsetsIn(Bytes head)
{
    const Walk walk = walkSegments(head);
    const auto mpf = std::ranges::find(walk.segments, Kind::Mpf, &Segment::kind);
    if (mpf == walk.segments.end() || mpf->truncated)
        return std::nullopt;
    PictureOffsets offsets;
    offsets.tiff = mpf->payload + mpfHeader.size();
    const Tiff tiff(head.subspan(offsets.tiff, mpf->end - offsets.tiff));
    const Ifd index(tiff, tiff.firstIfd());
    const std::optional<std::size_t> entry = index.find(tiff, mpEntryTag);
    if (!entry)
        return offsets;
    const std::uint32_t size = tiff.u32(*entry + 4);
    if (tiff.u16(*entry + 2) != 7 || size % mpEntrySize != 0 || size <= 4)
        throw Unreadable{};
    const std::size_t at = tiff.u32(*entry + 8);
    tiff.check(at, size);
    for (std::size_t i = 0; i < size / mpEntrySize; ++i)
        offsets.entries.push_back(at + i * mpEntrySize + 8);
    return offsets;
}

// How far an edit goes: metadata blanked where it names a position or a
// place, or left out whole.
enum class Edit
{
    Blank,
    LeaveOut,
};

// Same-length edits of a later picture's head at `offset` in the file: its
// EXIF GPS taken out, its XMP and IPTC places blanked; metadata that cannot be
// followed, or all of it when `edit` says so, is zeroed whole. `end` is where
// its head ends in the file.
std::vector<platform::Patch> laterPicturePatches(const platform::ReadAt& readAt,
                                                 std::uint64_t offset, std::uint64_t& end,
                                                 Edit edit)
{
    const std::vector<std::uint8_t> original = readHead(readAt, offset, std::size_t{1} << 16);
    end = offset + original.size();
    if (!isJpeg(original))
        return {};
    const Walk walk = walkSegments(original);
    std::vector<std::uint8_t> edited = original;
    std::optional<std::uint16_t> unused;
    const auto blank = [&](std::vector<std::uint8_t>& bytes) {
        const bool positions = removePositions(bytes, walk.segments, unused);
        return blankIptcPlaces(bytes, walk.segments) || positions;
    };
    try {
        if (edit == Edit::LeaveOut)
            throw Unreadable{};
        if (!blank(edited))
            return {};
        std::vector<std::uint8_t> again = edited;
        if (blank(again))
            throw Unreadable{};
    } catch (const Unreadable&) {
        edited = original;
        for (const Segment& segment : walk.segments)
            if (segment.kind != Kind::Other && segment.kind != Kind::Mpf)
                std::fill(edited.begin() + static_cast<std::ptrdiff_t>(segment.payload),
                          edited.begin() + static_cast<std::ptrdiff_t>(segment.end), 0);
    }
    std::vector<platform::Patch> patches;
    for (const Segment& segment : walk.segments) {
        const auto from = edited.begin() + static_cast<std::ptrdiff_t>(segment.start);
        const auto to = edited.begin() + static_cast<std::ptrdiff_t>(segment.end);
        if (!std::equal(from, to, original.begin() + static_cast<std::ptrdiff_t>(segment.start)))
            patches.push_back({offset + segment.start, {from, to}});
    }
    return patches;
}

// The patches of the pictures after the first that the MPF index of
// `original`, the head, names; the index in `edited`, the head that stands
// for it, made to find them where they are in the copy.
std::vector<platform::Patch> laterPictures(Bytes original, std::vector<std::uint8_t>& edited,
                                           const platform::ReadAt& readAt, Edit edit)
{
    std::optional<PictureOffsets> before;
    std::optional<PictureOffsets> after;
    try {
        before = pictureOffsetsIn(original);
        after = pictureOffsetsIn(edited);
    } catch (const Unreadable&) {
        return {}; // no later picture can be found
    }
    if (!before || !after || before->entries.size() != after->entries.size())
        return {};
    const Tiff index(original.subspan(before->tiff));
    std::vector<std::uint64_t> pictures;
    for (const std::size_t entry : before->entries)
        if (const std::uint32_t offset = index.u32(entry); offset != 0)
            pictures.push_back(std::uint64_t{before->tiff} + offset);
    std::ranges::sort(pictures);
    std::vector<platform::Patch> patches;
    std::uint64_t covered = original.size();
    for (const std::uint64_t picture : pictures) {
        // One inside another's head or the first's is no picture of its own.
        if (picture < covered)
            continue;
        for (platform::Patch& patch : laterPicturePatches(readAt, picture, covered, edit))
            patches.push_back(std::move(patch));
    }

    EditableTiff moved{std::span(edited).subspan(after->tiff)};
    for (std::size_t i = 0; i < before->entries.size(); ++i) {
        const std::uint64_t offset = index.u32(before->entries[i]);
        if (offset == 0) {
            // The first picture, as long as its head is now.
            const std::uint64_t size = index.u32(before->entries[i] - 4);
            if (size >= original.size())
                moved.put32(after->entries[i] - 4,
                            static_cast<std::uint32_t>(size - original.size() + edited.size()));
            continue;
        }
        const std::uint64_t where =
            before->tiff + offset - original.size() + edited.size() - after->tiff;
        moved.put32(after->entries[i], static_cast<std::uint32_t>(where));
    }
    return patches;
}

// An AFCP trailer near the end of a file, which some news agencies' tools
// write, also among other trailers. It is known by its footer, its
// signature and where it starts, that leads to its header, the same
// signature; its entries give their blocks' offsets in the file.
struct Trailer
{
    struct Block
    {
        std::size_t at = 0; // in the tail
        std::size_t size = 0;
    };
    std::size_t footer = 0; // in the tail
    std::vector<std::size_t> entries;
    std::vector<Block> iptcBlocks;
};

constexpr std::size_t trailerEntrySize = 12;

// The AFCP trailers in `tail`, the last bytes of a file from `tailAt` on.
std::vector<Trailer> trailersIn(Bytes tail, std::uint64_t tailAt)
{
    const std::string_view text = textOf(tail);
    std::vector<Trailer> trailers;
    for (std::size_t footer = text.find("AXS"); footer != std::string_view::npos;
         footer = text.find("AXS", footer + 1)) {
        if (footer + 8 > tail.size() || (text[footer + 3] != '!' && text[footer + 3] != '*'))
            continue;
        const std::uint64_t start = bigEndian(tail.subspan(footer + 4, 4));
        if (start < tailAt || start + 12 > tailAt + footer ||
            text.substr(static_cast<std::size_t>(start - tailAt), 4) != text.substr(footer, 4))
            continue;
        const auto header = static_cast<std::size_t>(start - tailAt);
        const std::size_t count = bigEndian(tail.subspan(header + 6, 2));
        if (header + 12 + count * trailerEntrySize > tail.size())
            continue;
        Trailer trailer{footer, {}, {}};
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t entry = header + 12 + i * trailerEntrySize;
            trailer.entries.push_back(entry);
            const std::uint64_t length = bigEndian(tail.subspan(entry + 4, 4));
            const std::uint64_t at = bigEndian(tail.subspan(entry + 8, 4));
            if (textOf(tail.subspan(entry, 4)) == "IPTC" && at >= tailAt &&
                at + length <= tailAt + tail.size())
                trailer.iptcBlocks.push_back(
                    {static_cast<std::size_t>(at - tailAt), static_cast<std::size_t>(length)});
        }
        trailers.push_back(std::move(trailer));
    }
    return trailers;
}

// Takes the IPTC places out of the AFCP trailers of `tail` in place: each
// block keeps its size, zeros after the datasets that stay; one that cannot
// be read, or every one when `edit` says so, is zeroed whole.
bool blankTrailerPlaces(MutableBytes tail, std::uint64_t tailAt, Edit edit)
{
    bool blanked = false;
    for (const Trailer& trailer : trailersIn(tail, tailAt)) {
        // Where the blocks were when the trailers were found: an edit of one
        // may write over the entries of another.
        for (const Trailer::Block& found : trailer.iptcBlocks) {
            const MutableBytes block = tail.subspan(found.at, found.size);
            std::vector<std::uint8_t> kept;
            try {
                if (edit == Edit::Blank)
                    kept = withoutPlaceDatasets(block);
            } catch (const Unreadable&) {
            }
            if (kept.size() == block.size() || allZero(block))
                continue;
            kept.resize(block.size(), 0);
            std::ranges::copy(kept, block.begin());
            blanked = true;
        }
    }
    return blanked;
}

// Moves the offsets of the AFCP trailers of `tail` by `shift`, the bytes
// the copy's head grew by, so that they find their blocks in the copy.
void moveTrailerOffsets(MutableBytes tail, std::uint64_t tailAt, std::int64_t shift)
{
    const auto move = [&](std::size_t at) {
        const std::int64_t moved = std::int64_t{bigEndian(tail.subspan(at, 4))} + shift;
        if (moved < 0 || moved > std::int64_t{UINT32_MAX})
            return;
        for (std::size_t i = 0; i < 4; ++i)
            tail[at + i] = static_cast<std::uint8_t>(moved >> (24 - 8 * i));
    };
    for (const Trailer& trailer : trailersIn(tail, tailAt)) {
        for (const std::size_t entry : trailer.entries)
            move(entry + 8);
        move(trailer.footer + 4);
    }
}

// The changes of `edited` against `original`, the bytes of a file from
// `offset` on, as patches: each run of changed bytes one.
std::vector<platform::Patch> changesOf(Bytes original, Bytes edited, std::uint64_t offset)
{
    std::vector<platform::Patch> patches;
    for (std::size_t at = 0; at < edited.size();) {
        if (edited[at] == original[at]) {
            ++at;
            continue;
        }
        std::size_t end = at + 1;
        // Short runs of equal bytes between changes go into one patch.
        while (end < edited.size() &&
               (edited[end] != original[end] ||
                (end + 8 < edited.size() &&
                 !std::equal(edited.begin() + static_cast<std::ptrdiff_t>(end),
                             edited.begin() + static_cast<std::ptrdiff_t>(end + 8),
                             original.begin() + static_cast<std::ptrdiff_t>(end)))))
            ++end;
        patches.push_back({offset + at,
                           {edited.begin() + static_cast<std::ptrdiff_t>(at),
                            edited.begin() + static_cast<std::ptrdiff_t>(end)}});
        at = end;
    }
    return patches;
}

// `patches`, the later pictures' edits, with the IPTC places of the AFCP
// trailers in the last bytes of the file after `from` taken out too. The
// copy's head is `shift` bytes longer than the file's.
std::vector<platform::Patch> withTrailersEdited(std::vector<platform::Patch> patches,
                                                const platform::ReadAt& readAt, std::uint64_t size,
                                                std::uint64_t from, std::int64_t shift, Edit edit)
{
    constexpr std::uint64_t searched = std::uint64_t{1} << 16;
    if (size <= from)
        return patches;
    const std::uint64_t tailAt = size - std::min(size - from, searched);
    std::vector<std::uint8_t> original(static_cast<std::size_t>(size - tailAt));
    original.resize(readAt(tailAt, original));
    if (textOf(original).find("AXS") == std::string_view::npos)
        return patches;
    // The trailers are read as the copy holds them, later pictures edited.
    std::vector<std::uint8_t> edited = original;
    platform::applyPatches(patches, tailAt, edited);
    const bool blanked = blankTrailerPlaces(edited, tailAt, edit);
    if (!blanked && (shift == 0 || trailersIn(edited, tailAt).empty()))
        return patches;
    // Blocks that overlap one another, as only a crafted file has them, can
    // hold places that an edit of another brought about: what a second pass
    // still finds goes whole, until none is left.
    for (std::vector<std::uint8_t> again = edited; blankTrailerPlaces(again, tailAt, Edit::Blank);
         again = edited)
        blankTrailerPlaces(edited, tailAt, Edit::LeaveOut);
    if (shift != 0)
        moveTrailerOffsets(edited, tailAt, shift);

    std::erase_if(patches, [&](const platform::Patch& patch) { return patch.offset >= tailAt; });
    if (!patches.empty() && patches.back().offset + patches.back().bytes.size() > tailAt)
        patches.back().bytes.resize(static_cast<std::size_t>(tailAt - patches.back().offset));
    for (platform::Patch& patch : changesOf(original, edited, tailAt))
        patches.push_back(std::move(patch));
    return patches;
}

// The copy's head and patches for the file of `size` bytes whose head is
// `original`, read further through `readAt`; nothing when it names no place.
std::optional<LocationFreeHead> editedCopy(Bytes original, const platform::ReadAt& readAt,
                                           std::uint64_t size, Edit edit)
{
    std::optional<std::uint16_t> orientation;
    std::optional<std::vector<std::uint8_t>> head;
    try {
        head = editedHead(original, orientation);
        if (edit == Edit::LeaveOut)
            throw Unreadable{};
        // Values that overlap the structure around them (as only a damaged
        // or a crafted block has them) may leave it unreadable or with a
        // position still in it: an edit counts only when a second finds
        // nothing left to do.
        std::optional<std::uint16_t> unused;
        if (head && editedHead(*head, unused))
            throw Unreadable{};
    } catch (const Unreadable&) {
        std::vector<std::uint8_t> minimal;
        if (orientation)
            minimal = orientationSegment(*orientation);
        head = headWithoutMetadata(original, walkSegments(original).segments, minimal);
    }
    std::vector<std::uint8_t> bytes =
        head ? std::move(*head) : std::vector<std::uint8_t>(original.begin(), original.end());
    std::vector<platform::Patch> patches = laterPictures(original, bytes, readAt, edit);
    const auto shift =
        static_cast<std::int64_t>(bytes.size()) - static_cast<std::int64_t>(original.size());
    patches = withTrailersEdited(std::move(patches), readAt, size, original.size(), shift, edit);
    if (!head && patches.empty())
        return std::nullopt;
    return LocationFreeHead{std::move(bytes), original.size(), std::move(patches)};
}

// Reads the copy that `edit` makes of a file read through `readAt`.
platform::ReadAt copyReader(const LocationFreeHead& edit, const platform::ReadAt& readAt)
{
    return [&edit, &readAt](std::uint64_t offset, std::span<std::uint8_t> buffer) {
        std::size_t got = 0;
        if (offset < edit.bytes.size()) {
            got = std::min<std::size_t>(buffer.size(),
                                        edit.bytes.size() - static_cast<std::size_t>(offset));
            std::copy_n(edit.bytes.begin() + static_cast<std::ptrdiff_t>(offset), got,
                        buffer.begin());
        }
        if (got == buffer.size())
            return got;
        const std::uint64_t source = offset + got - edit.bytes.size() + edit.replaced;
        const std::span<std::uint8_t> rest = buffer.subspan(got);
        const std::size_t read = readAt(source, rest);
        platform::applyPatches(edit.patches, source, rest.first(read));
        return got + read;
    };
}

// Whether the copy that `edit` makes of a file of `size` bytes read through
// `readAt` names no place that an edit of it would find.
bool namesNoPlace(const LocationFreeHead& edit, const platform::ReadAt& readAt, std::uint64_t size)
{
    const platform::ReadAt copy = copyReader(edit, readAt);
    const std::vector<std::uint8_t> start = readHead(copy, 0, edit.bytes.size() + 1);
    const Bytes head = Bytes(start).first(walkSegments(start).end);
    return !editedCopy(head, copy, size - edit.replaced + edit.bytes.size(), Edit::Blank);
}

// The copy's head and patches for the file of `size` bytes whose head is at
// the start of `start`, read further through `readAt`. Throws
// std::runtime_error when no edit leaves the copy without a place.
std::optional<LocationFreeHead> locationFree(Bytes start, const platform::ReadAt& readAt,
                                             std::uint64_t size)
{
    if (!isJpeg(start))
        return std::nullopt;
    const Bytes original = start.first(walkSegments(start).end);
    // Each edit is checked on the copy it makes: structures that overlap
    // one another, as only a damaged or crafted file has them, can hide a
    // place from one pass and show it to the next.
    for (const Edit edit : {Edit::Blank, Edit::LeaveOut}) {
        std::optional<LocationFreeHead> copy = editedCopy(original, readAt, size, edit);
        if (!copy || namesNoPlace(*copy, readAt, size))
            return copy;
    }
    throw std::runtime_error("the photo's metadata cannot be left out of its copy safely");
}

} // namespace

std::optional<LocationFreeHead> withoutLocation(std::span<const std::uint8_t> jpeg)
{
    return locationFree(
        jpeg,
        [&](std::uint64_t offset, std::span<std::uint8_t> buffer) {
            if (offset >= jpeg.size())
                return std::size_t{0};
            const std::size_t got = std::min<std::size_t>(
                buffer.size(), jpeg.size() - static_cast<std::size_t>(offset));
            std::copy_n(jpeg.begin() + static_cast<std::ptrdiff_t>(offset), got, buffer.begin());
            return got;
        },
        jpeg.size());
}

std::optional<LocationFreeHead> readWithoutLocation(const platform::ReadAt& readAt,
                                                    std::uint64_t size)
{
    // Enough for the metadata of most cameras and phones at one read.
    const std::vector<std::uint8_t> start = readHead(readAt, 0, std::size_t{1} << 17);
    return locationFree(start, readAt, size);
}

} // namespace photo
