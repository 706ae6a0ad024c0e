#include "location_edits.h"
#include "tiff.h"

#include <QCryptographicHash>
#include <algorithm>
#include <array>

namespace photo {

namespace {

constexpr std::uint16_t iptcResource = 0x0404;
constexpr std::uint16_t iptcDigestResource = 0x0425;
constexpr std::size_t digestSize = 16;

// One resource of a Photoshop block.
struct Resource
{
    std::uint16_t id = 0;
    std::size_t start = 0; // "8BIM", in the block's resources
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

using Datasets = std::vector<std::vector<std::uint8_t>>;

// Photoshop's digest of the IPTC: of every IPTC resource's datasets in turn.
std::vector<std::uint8_t> md5(const Datasets& parts)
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
        if (segment.kind != SegmentKind::Photoshop)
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

// The edit of one Photoshop block: its IPTC resources' datasets as they are
// and without the place.
struct IptcEdit
{
    const PhotoshopBlock* block = nullptr;
    std::vector<Resource> resources;
    Datasets before;
    Datasets after;
};

// The edits of `blocks`, in their order. Throws Unreadable.
std::vector<IptcEdit> planIptcEdits(const std::vector<PhotoshopBlock>& blocks)
{
    std::vector<IptcEdit> edits;
    for (const PhotoshopBlock& block : blocks) {
        IptcEdit edit{&block, resourcesOf(block.resources), {}, {}};
        for (const Resource& resource : edit.resources) {
            if (resource.id != iptcResource)
                continue;
            const Bytes iim = Bytes(block.resources).subspan(resource.data, resource.size);
            edit.before.emplace_back(iim.begin(), iim.end());
            edit.after.push_back(withoutPlaceDatasets(iim));
        }
        edits.push_back(std::move(edit));
    }
    return edits;
}

// The IPTC digest of the head that `edits` were planned for, before or
// after them.
std::vector<std::uint8_t> digestOf(const std::vector<IptcEdit>& edits, Datasets IptcEdit::*when)
{
    Datasets all;
    for (const IptcEdit& edit : edits)
        all.insert(all.end(), (edit.*when).begin(), (edit.*when).end());
    return md5(all);
}

// The resources of `edit`'s block with its IPTC datasets replaced, and a
// digest that was `oldDigest` brought up to `newDigest`.
std::vector<std::uint8_t> rebuiltResources(const IptcEdit& edit, Bytes oldDigest, Bytes newDigest)
{
    const Bytes resources = edit.block->resources;
    std::vector<std::uint8_t> rebuilt;
    const auto copy = [&](std::size_t from, std::size_t to) {
        rebuilt.insert(rebuilt.end(), resources.begin() + static_cast<std::ptrdiff_t>(from),
                       resources.begin() + static_cast<std::ptrdiff_t>(to));
    };
    auto datasets = edit.after.begin();
    std::size_t end = 0;
    for (const Resource& resource : edit.resources) {
        copy(end, resource.start);
        end = resource.end;
        if (resource.id == iptcResource) {
            const std::vector<std::uint8_t>& iptc = *datasets++;
            copy(resource.start, resource.data - 4);
            appendBigEndian(rebuilt, static_cast<std::uint32_t>(iptc.size()), 4);
            rebuilt.insert(rebuilt.end(), iptc.begin(), iptc.end());
            if (iptc.size() % 2 != 0)
                rebuilt.push_back(0);
            continue;
        }
        if (resource.id == iptcDigestResource && resource.size == digestSize &&
            std::ranges::equal(resources.subspan(resource.data, digestSize), oldDigest)) {
            copy(resource.start, resource.data);
            rebuilt.insert(rebuilt.end(), newDigest.begin(), newDigest.end());
            copy(resource.data + digestSize, end);
            continue;
        }
        copy(resource.start, end);
    }
    copy(end, resources.size());
    return rebuilt;
}

// Appends `resources`, those of `block` in `head` rebuilt, as few segments
// as hold them: the first with the block's own marker and header, the
// others going on with it as Photoshop does.
void appendSegments(std::vector<std::uint8_t>& out, Bytes head, const PhotoshopBlock& block,
                    Bytes resources)
{
    constexpr std::size_t largestPayload = 0xFFFF - 2;
    std::size_t header = block.parts.front().at - block.payload;
    out.insert(out.end(), head.begin() + static_cast<std::ptrdiff_t>(block.start),
               head.begin() + static_cast<std::ptrdiff_t>(block.parts.front().at));
    std::size_t written = 0;
    for (;;) {
        const std::size_t part = std::min(largestPayload - header, resources.size() - written);
        out.insert(out.end(), resources.begin() + static_cast<std::ptrdiff_t>(written),
                   resources.begin() + static_cast<std::ptrdiff_t>(written + part));
        written += part;
        const std::size_t length = header + part + 2;
        const std::size_t lengthAt = out.size() - part - header - 2;
        out[lengthAt] = static_cast<std::uint8_t>(length >> 8);
        out[lengthAt + 1] = static_cast<std::uint8_t>(length);
        if (written == resources.size())
            return;
        out.insert(out.end(), {0xFF, app13, 0, 0});
        out.insert(out.end(), photoshopHeader.begin(), photoshopHeader.end());
        header = photoshopHeader.size();
    }
}

// `head` with the blocks of `edits` rebuilt, each in as few segments as hold
// it, and a digest that matched the IPTC before brought up to date.
std::vector<std::uint8_t> rebuiltHead(Bytes head, const std::vector<IptcEdit>& edits)
{
    const std::vector<std::uint8_t> oldDigest = digestOf(edits, &IptcEdit::before);
    const std::vector<std::uint8_t> newDigest = digestOf(edits, &IptcEdit::after);
    std::vector<std::uint8_t> edited;
    std::size_t copied = 0;
    for (const IptcEdit& edit : edits) {
        edited.insert(edited.end(), head.begin() + static_cast<std::ptrdiff_t>(copied),
                      head.begin() + static_cast<std::ptrdiff_t>(edit.block->start));
        appendSegments(edited, head, *edit.block, rebuiltResources(edit, oldDigest, newDigest));
        copied = edit.block->end;
    }
    edited.insert(edited.end(), head.begin() + static_cast<std::ptrdiff_t>(copied), head.end());
    return edited;
}

// Takes the IPTC places out of the resources `block` in place, zeros after
// the datasets that stay, and brings a digest that matched each IPTC
// resource up to date; whether there were any.
bool blankBlockPlaces(MutableBytes block)
{
    const std::vector<Resource> resources = resourcesOf(block);
    bool blanked = false;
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
        blanked = true;
    }
    return blanked;
}

// Writes the resources of `block` back into the segments of `head` that
// they were read from.
void putBack(MutableBytes head, const PhotoshopBlock& block)
{
    std::size_t from = 0;
    for (const PhotoshopBlock::Part& part : block.parts) {
        std::copy_n(block.resources.begin() + static_cast<std::ptrdiff_t>(from), part.size,
                    head.begin() + static_cast<std::ptrdiff_t>(part.at));
        from += part.size;
    }
}

} // namespace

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

std::optional<std::vector<std::uint8_t>> withoutIptcPlaces(Bytes head,
                                                           const std::vector<Segment>& segments)
{
    const std::vector<PhotoshopBlock> blocks = photoshopBlocks(head, segments);
    const std::vector<IptcEdit> edits = planIptcEdits(blocks);
    if (std::ranges::all_of(edits, [](const IptcEdit& edit) { return edit.before == edit.after; }))
        return std::nullopt;
    return rebuiltHead(head, edits);
}

bool blankIptcPlaces(MutableBytes head, const std::vector<Segment>& segments)
{
    bool blanked = false;
    for (PhotoshopBlock& block : photoshopBlocks(head, segments)) {
        if (!blankBlockPlaces(block.resources))
            continue;
        putBack(head, block);
        blanked = true;
    }
    return blanked;
}

} // namespace photo
