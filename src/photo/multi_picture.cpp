#include "location_edits.h"
#include "tiff.h"

#include <algorithm>

namespace photo {

namespace {

constexpr std::uint16_t mpEntryTag = 0xB002;
constexpr std::size_t mpEntrySize = 16;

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
    const auto mpf = std::ranges::find(walk.segments, SegmentKind::Mpf, &Segment::kind);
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

// A later picture's head `original`, whose segments `walk` found, with the
// edits that `blank` makes in place; metadata that cannot be followed, or
// all of it when `edit` says so, zeroed whole. Nothing when it holds no
// location.
std::optional<std::vector<std::uint8_t>> editedLaterHead(Bytes original, const Walk& walk,
                                                         Edit edit, InPlaceEdit blank)
{
    std::vector<std::uint8_t> edited(original.begin(), original.end());
    try {
        if (edit == Edit::LeaveOut)
            throw Unreadable{};
        if (!blank(edited, walk.segments))
            return std::nullopt;
        std::vector<std::uint8_t> again = edited;
        if (blank(again, walk.segments))
            throw Unreadable{};
    } catch (const Unreadable&) {
        std::ranges::copy(original, edited.begin());
        for (const Segment& segment : walk.segments)
            if (segment.kind != SegmentKind::Other && segment.kind != SegmentKind::Mpf)
                std::fill(edited.begin() + static_cast<std::ptrdiff_t>(segment.payload),
                          edited.begin() + static_cast<std::ptrdiff_t>(segment.end), 0);
    }
    return edited;
}

// The segments of `edited` that differ from those of `original`, a head at
// `offset` in the file, as patches.
std::vector<platform::Patch> changedSegments(Bytes original,
                                             const std::vector<std::uint8_t>& edited,
                                             const Walk& walk, std::uint64_t offset)
{
    std::vector<platform::Patch> patches;
    for (const Segment& segment : walk.segments) {
        const auto from = edited.begin() + static_cast<std::ptrdiff_t>(segment.start);
        const auto to = edited.begin() + static_cast<std::ptrdiff_t>(segment.end);
        if (!std::equal(from, to, original.begin() + static_cast<std::ptrdiff_t>(segment.start)))
            patches.push_back({offset + segment.start, {from, to}});
    }
    return patches;
}

// Same-length edits of a later picture's head at `offset` in the file, made
// by `blank` as editedLaterHead says. `end` is where its head ends in the
// file.
std::vector<platform::Patch> laterPicturePatches(const platform::ReadAt& readAt,
                                                 std::uint64_t offset, std::uint64_t& end,
                                                 Edit edit, InPlaceEdit blank)
{
    const std::vector<std::uint8_t> original = readHead(readAt, offset, std::size_t{1} << 16);
    end = offset + original.size();
    if (!isJpeg(original))
        return {};
    const Walk walk = walkSegments(original);
    const std::optional<std::vector<std::uint8_t>> edited =
        editedLaterHead(original, walk, edit, blank);
    if (!edited)
        return {};
    return changedSegments(original, *edited, walk, offset);
}

// The offsets in the file of the pictures that the index at `offsets` in
// `original` names, the first aside, in their order.
std::vector<std::uint64_t> laterPictureOffsets(Bytes original, const PictureOffsets& offsets)
{
    const Tiff index(original.subspan(offsets.tiff));
    std::vector<std::uint64_t> pictures;
    for (const std::size_t entry : offsets.entries)
        if (const std::uint32_t offset = index.u32(entry); offset != 0)
            pictures.push_back(std::uint64_t{offsets.tiff} + offset);
    std::ranges::sort(pictures);
    return pictures;
}

// Makes the index of `edited`, the head that stands for `original`, find
// the pictures where they are in the copy: the first as long as the head is
// now, the others moved with it.
void moveIndex(Bytes original, const PictureOffsets& before, std::vector<std::uint8_t>& edited,
               const PictureOffsets& after)
{
    const Tiff index(original.subspan(before.tiff));
    EditableTiff moved{std::span(edited).subspan(after.tiff)};
    for (std::size_t i = 0; i < before.entries.size(); ++i) {
        const std::uint64_t offset = index.u32(before.entries[i]);
        if (offset == 0) {
            const std::uint64_t size = index.u32(before.entries[i] - 4);
            if (size >= original.size())
                moved.put32(after.entries[i] - 4,
                            static_cast<std::uint32_t>(size - original.size() + edited.size()));
            continue;
        }
        const std::uint64_t where =
            before.tiff + offset - original.size() + edited.size() - after.tiff;
        moved.put32(after.entries[i], static_cast<std::uint32_t>(where));
    }
}

} // namespace

std::vector<platform::Patch> laterPictures(Bytes original, std::vector<std::uint8_t>& edited,
                                           const platform::ReadAt& readAt, Edit edit,
                                           InPlaceEdit blank)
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
    std::vector<platform::Patch> patches;
    std::uint64_t covered = original.size();
    for (const std::uint64_t picture : laterPictureOffsets(original, *before)) {
        // One inside another's head or the first's is no picture of its own.
        if (picture < covered)
            continue;
        for (platform::Patch& patch : laterPicturePatches(readAt, picture, covered, edit, blank))
            patches.push_back(std::move(patch));
    }
    moveIndex(original, *before, edited, *after);
    return patches;
}

} // namespace photo
