#include "location_edits.h"
#include "tiff.h"

#include <algorithm>
#include <string_view>

namespace photo {

namespace {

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

} // namespace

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

} // namespace photo
