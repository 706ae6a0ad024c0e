#include "location_edits.h"
#include "tiff.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

namespace photo {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A GPS property under any prefix: exif:GPSLatitude, a drone maker's
// GpsLongitude and the like.
bool isPositionName(std::string_view name)
{
    // The last colon ends the prefix here, and a name without a prefix is compared whole.
    const std::size_t colon = name.rfind(':');
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    // Setting bit 0x20 turns an ASCII capital into its small letter, so "GPS", "Gps" and "gps" all
    // match. The size test comes first because the comparison reads three characters.
    return local.size() >= 3 && std::equal(local.begin(), local.begin() + 3, "gps",
                                           [](char a, char b) { return (a | 0x20) == b; });
}

// A property that names the place: a city, a country, a location with all
// inside it, under the prefixes that writers give these namespaces.
bool isPlaceName(std::string_view name)
{
    // Unlike a position, a place needs its prefix: "City" alone is a common word, and the same
    // local name counts under one prefix and not under another. The comparison is case-sensitive.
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

bool isLocationName(std::string_view name)
{
    return isPositionName(name) || isPlaceName(name);
}

// Bytes from `from` up to `to`.
struct Stretch
{
    std::size_t from = 0;
    std::size_t to = 0;
};

struct Attribute
{
    std::string_view name;
    std::size_t start = 0;
    std::size_t end = 0; // after its value's closing quote
};

// An element's start tag.
struct StartTag
{
    std::string_view name;
    std::size_t start = 0; // its '<'
    std::size_t end = 0;   // after its '>'
    bool empty = false;    // closed by "/>"
    std::vector<Attribute> attributes;
};

// Reads the markup of an XMP packet: its start tags one by one, past
// comments, CDATA, processing instructions and end tags. Throws Unreadable
// for markup that is not well-formed.
class XmpReader
{
public:
    explicit XmpReader(std::string_view xml) : xml_(xml) {}

    // The next start tag from `at` on, nothing at the end.
    std::optional<StartTag> nextStartTag(std::size_t at) const
    {
        // Each skip returns the position just after the construct, and the search for the next '<'
        // resumes there, so a '<' inside a comment or CDATA is never taken for a tag. Comments and
        // CDATA are tested before the general "<!", which would end at the first '>' inside them.
        for (at = xml_.find('<', at); at != std::string_view::npos; at = xml_.find('<', at)) {
            const std::string_view rest = xml_.substr(at);
            if (rest.starts_with("<!--"))
                at = after("-->", at);
            else if (rest.starts_with("<![CDATA["))
                at = after("]]>", at);
            else if (rest.starts_with("<?"))
                at = after("?>", at);
            else if (rest.starts_with("</") || rest.starts_with("<!"))
                at = after(">", at);
            else
                return startTagAt(at);
        }
        return std::nullopt;
    }

    // Where the element `name` whose start tag ends at `from` ends: after
    // its end tag.
    std::size_t elementEnd(std::string_view name, std::size_t from) const
    {
        // The closing name must be followed by a space or '>', since one name can begin another:
        // when looking for "</exif:GPSLatitude", the match in "</exif:GPSLatitudeRef>" is passed
        // over.
        const std::string closing = "</" + std::string(name);
        std::size_t close = xml_.find(closing, from);
        while (close != std::string_view::npos && close + closing.size() < xml_.size() &&
               !isSpace(xml_[close + closing.size()]) && xml_[close + closing.size()] != '>')
            close = xml_.find(closing, close + 1);
        if (close == std::string_view::npos)
            throw Unreadable{};
        return after(">", close);
    }

private:
    // Gives the position behind the next `end`; a construct that is never closed throws instead of
    // running to the end of the text.
    std::size_t after(std::string_view end, std::size_t from) const
    {
        const std::size_t found = xml_.find(end, from);
        if (found == std::string_view::npos)
            throw Unreadable{};
        return found + end.size();
    }

    // Throws at the end of the text, so the caller may read the character at the returned position
    // without a check of its own.
    std::size_t skipSpace(std::size_t at) const
    {
        while (at < xml_.size() && isSpace(xml_[at]))
            ++at;
        if (at == xml_.size())
            throw Unreadable{};
        return at;
    }

    StartTag startTagAt(std::size_t at) const
    {
        StartTag tag;
        tag.start = at;
        std::size_t p = at + 1;
        while (p < xml_.size() && !isSpace(xml_[p]) && xml_[p] != '/' && xml_[p] != '>')
            ++p;
        tag.name = xml_.substr(at + 1, p - at - 1);
        if (tag.name.empty())
            throw Unreadable{};
        // Each round starts at the space after the name or after a value and either ends the tag
        // or reads one attribute.
        for (;;) {
            p = skipSpace(p);
            if (xml_[p] == '>') {
                tag.end = p + 1;
                return tag;
            }
            if (xml_[p] == '/') {
                if (p + 1 == xml_.size() || xml_[p + 1] != '>')
                    throw Unreadable{};
                tag.end = p + 2;
                tag.empty = true;
                return tag;
            }
            const std::size_t attribute = p;
            while (p < xml_.size() && !isSpace(xml_[p]) && xml_[p] != '=' && xml_[p] != '>' &&
                   xml_[p] != '/')
                ++p;
            const std::string_view name = xml_.substr(attribute, p - attribute);
            p = skipSpace(p);
            if (name.empty() || xml_[p] != '=')
                throw Unreadable{};
            p = skipSpace(p + 1);
            if (xml_[p] != '"' && xml_[p] != '\'')
                throw Unreadable{};
            // The opening quote itself is what is searched for, so a value may hold the other kind
            // of quote, a '>' or a '/'.
            p = after(std::string_view(&xml_[p], 1), p + 1);
            tag.attributes.push_back({name, attribute, p});
        }
    }

    std::string_view xml_;
};

// The stretches of an XMP packet that name a location: the attributes, and
// the elements whole.
std::vector<Stretch> locationStretches(std::string_view xml)
{
    // The stretches come in order of their start. One for an element also covers those of its own
    // attributes, which does no harm when they are filled with spaces.
    const XmpReader reader(xml);
    std::vector<Stretch> stretches;
    std::size_t at = 0;
    while (const std::optional<StartTag> tag = reader.nextStartTag(at)) {
        for (const Attribute& attribute : tag->attributes)
            if (isLocationName(attribute.name))
                stretches.push_back({attribute.start, attribute.end});
        // The scan goes on right behind the start tag, so the children of an ordinary element are
        // examined too. A location element is passed over whole, because its stretch already
        // covers its content.
        at = tag->end;
        if (isLocationName(tag->name)) {
            if (!tag->empty)
                at = reader.elementEnd(tag->name, at);
            stretches.push_back({tag->start, at});
        }
    }
    return stretches;
}

constexpr std::size_t guidSize = 32;
// The GUID is followed by two 4-byte numbers, the full length of the packet and the offset of this
// part in it; the part's data begins after them.
constexpr std::size_t extendedDataStart = extendedXmpHeader.size() + guidSize + 8;

// Where a part of an extended XMP packet lies in the head.
struct ExtendedPart
{
    std::size_t at; // in the head
    std::size_t offset;
    std::size_t size;
};

// An extended XMP packet put together from its segments.
struct ExtendedPacket
{
    std::string text;
    std::vector<ExtendedPart> parts;
};

// The extended XMP packets among `segments` of `head`, by their GUIDs. Each
// is read as its readers join it: from offset 0, every part where the last
// one ended, up to the full size that each of them gives. Parts that leave a
// gap, overlap or disagree on the size could be joined another way by
// another reader: Unreadable.
std::map<std::string, ExtendedPacket> extendedPackets(Bytes head,
                                                      const std::vector<Segment>& segments)
{
    constexpr std::uint32_t largest = std::uint32_t{1} << 26;
    struct Part
    {
        ExtendedPart place;
        std::uint32_t full = 0;
        Bytes bytes;
    };
    std::map<std::string, std::vector<Part>> found;
    for (const Segment& segment : segments) {
        if (segment.kind != SegmentKind::ExtendedXmp)
            continue;
        const Bytes payload = head.subspan(segment.payload, segment.end - segment.payload);
        if (segment.truncated || payload.size() < extendedDataStart)
            throw Unreadable{};
        const std::uint32_t full =
            bigEndian(payload.subspan(extendedXmpHeader.size() + guidSize, 4));
        const std::uint32_t offset =
            bigEndian(payload.subspan(extendedXmpHeader.size() + guidSize + 4, 4));
        const Bytes bytes = payload.subspan(extendedDataStart);
        if (full > largest)
            throw Unreadable{};
        found[std::string(textOf(payload.subspan(extendedXmpHeader.size(), guidSize)))].push_back(
            {{segment.payload + extendedDataStart, offset, bytes.size()}, full, bytes});
    }
    std::map<std::string, ExtendedPacket> packets;
    for (auto& [guid, parts] : found) {
        std::ranges::stable_sort(parts, {}, [](const Part& part) { return part.place.offset; });
        ExtendedPacket& packet = packets[guid];
        for (const Part& part : parts) {
            if (part.full != parts.front().full || part.place.offset != packet.text.size())
                throw Unreadable{};
            packet.text += textOf(part.bytes);
            packet.parts.push_back(part.place);
        }
        if (packet.text.size() != parts.front().full)
            throw Unreadable{};
    }
    return packets;
}

} // namespace

// True when something was blanked. All stretches are found before the first byte changes, so a
// packet whose markup throws is left as it was.
bool blankXmpLocation(MutableBytes packet)
{
    const std::vector<Stretch> stretches = locationStretches(textOf(packet));
    for (const Stretch& stretch : stretches)
        std::fill(packet.begin() + static_cast<std::ptrdiff_t>(stretch.from),
                  packet.begin() + static_cast<std::ptrdiff_t>(stretch.to), std::uint8_t{' '});
    return !stretches.empty();
}

// A property may begin in one segment and end in the next, so the search runs on the joined text.
// Packets without a location are not written back.
bool blankExtendedXmpLocation(MutableBytes head, const std::vector<Segment>& segments)
{
    bool blanked = false;
    for (auto& [guid, packet] : extendedPackets(head, segments)) {
        if (!blankXmpLocation(
                {reinterpret_cast<std::uint8_t*>(packet.text.data()), packet.text.size()}))
            continue;
        // Each part returns to the place it was read from with the same size, so the segment
        // headers and lengths stay valid.
        for (const ExtendedPart& part : packet.parts)
            std::copy_n(packet.text.begin() + static_cast<std::ptrdiff_t>(part.offset), part.size,
                        head.begin() + static_cast<std::ptrdiff_t>(part.at));
        blanked = true;
    }
    return blanked;
}

} // namespace photo
