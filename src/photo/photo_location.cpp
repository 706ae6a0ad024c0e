#include "photo_location.h"

#include "exif.h"
#include "location_edits.h"
#include "tiff.h"

#include <algorithm>
#include <stdexcept>

namespace photo {

namespace {

// The head without its EXIF, XMP and Photoshop segments, `inserted` in place
// of the first.
std::vector<std::uint8_t> headWithoutMetadata(Bytes head, const std::vector<Segment>& segments,
                                              const std::vector<std::uint8_t>& inserted)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(head.size() + inserted.size());
    std::size_t kept = 0;
    for (const Segment& segment : segments) {
        if (segment.kind == SegmentKind::Other || segment.kind == SegmentKind::Mpf)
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

// Thumbnails inside thumbnails that are looked into.
constexpr int deepestThumbnail = 4;

bool removeLocationInPlace(MutableBytes head, const std::vector<Segment>& segments,
                           std::optional<std::uint16_t>& orientation, int depth = 0);

// Takes every position out of the JPEG of the EXIF thumbnail in `exif`, the
// TIFF structure of an EXIF block, in place: a camera may give it EXIF of its
// own. Throws Unreadable.
bool removeThumbnailLocation(MutableBytes exif, int depth)
{
    std::optional<std::pair<std::size_t, std::size_t>> place;
    try {
        place = thumbnailPlace(Tiff(exif));
    } catch (const Unreadable&) {
        // A thumbnail that runs past its block (a camera's slip) is no JPEG
        // that anyone reads whole.
    }
    if (!place)
        return false;
    if (depth == deepestThumbnail)
        throw Unreadable{};
    const MutableBytes thumbnail = exif.subspan(place->first, place->second);
    std::optional<std::uint16_t> unused;
    return removeLocationInPlace(thumbnail, walkSegments(thumbnail).segments, unused, depth + 1);
}

// Takes every position out of the metadata segments of `head` (its EXIF
// thumbnail's included), and every place out of its XMP, in place; notes the
// first orientation found on the way. Throws Unreadable, also for EXIF after
// stray bytes, which is left out with the rest.
bool removeLocationInPlace(MutableBytes head, const std::vector<Segment>& segments,
                           std::optional<std::uint16_t>& orientation, int depth)
{
    bool edited = false;
    for (const Segment& segment : segments) {
        const auto body = [&](std::size_t header) {
            if (segment.truncated || segment.end - segment.payload < header)
                throw Unreadable{};
            return head.subspan(segment.payload + header, segment.end - segment.payload - header);
        };
        if (segment.kind == SegmentKind::Exif) {
            if (!orientation)
                orientation = orientationIn(body(exifName.size()));
            edited = removeExifGps(body(exifName.size())) || edited;
            edited = removeThumbnailLocation(body(exifName.size()), depth) || edited;
        } else if (segment.kind == SegmentKind::Xmp) {
            edited = blankXmpLocation(body(xmpHeader.size())) || edited;
        } else if (segment.kind == SegmentKind::StrayXmp) {
            edited = blankXmpLocation(body(0)) || edited;
        } else if (segment.kind == SegmentKind::StrayExif) {
            throw Unreadable{};
        }
    }
    return blankExtendedXmpLocation(head, segments) || edited;
}

// The head edited, or nothing when it names no location. Throws Unreadable.
std::optional<std::vector<std::uint8_t>> editedHead(Bytes head,
                                                    std::optional<std::uint16_t>& orientation)
{
    const Walk walk = walkSegments(head);
    std::vector<std::uint8_t> edited(head.begin(), head.end());
    const bool inPlace = removeLocationInPlace(edited, walk.segments, orientation);
    if (auto shorter = withoutIptcPlaces(edited, walk.segments))
        return shorter;
    if (!inPlace)
        return std::nullopt;
    return edited;
}

// A later picture's head without its location, every byte in its place: its
// IPTC places blanked rather than taken out. Throws Unreadable.
bool blankLocation(MutableBytes head, const std::vector<Segment>& segments)
{
    std::optional<std::uint16_t> unused;
    const bool positions = removeLocationInPlace(head, segments, unused);
    return blankIptcPlaces(head, segments) || positions;
}

// The copy's head and patches for the file of `size` bytes whose head is
// `original`, read further through `readAt`; nothing when it names no location.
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
    std::vector<platform::Patch> patches =
        laterPictures(original, bytes, readAt, edit, blankLocation);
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
// `readAt` names no location that an edit of it would find.
bool namesNoLocation(const LocationFreeHead& edit, const platform::ReadAt& readAt,
                     std::uint64_t size)
{
    const platform::ReadAt copy = copyReader(edit, readAt);
    const std::vector<std::uint8_t> start = readHead(copy, 0, edit.bytes.size() + 1);
    const Bytes head = Bytes(start).first(walkSegments(start).end);
    return !editedCopy(head, copy, size - edit.replaced + edit.bytes.size(), Edit::Blank);
}

// The copy's head and patches for the file of `size` bytes whose head is at
// the start of `start`, read further through `readAt`. Throws
// std::runtime_error when no edit leaves the copy without a location.
std::optional<LocationFreeHead> locationFree(Bytes start, const platform::ReadAt& readAt,
                                             std::uint64_t size)
{
    if (!isJpeg(start))
        return std::nullopt;
    const Bytes original = start.first(walkSegments(start).end);
    // Each edit is checked on the copy it makes: structures that overlap
    // one another, as only a damaged or crafted file has them, can hide a
    // location from one pass and show it to the next.
    for (const Edit edit : {Edit::Blank, Edit::LeaveOut}) {
        std::optional<LocationFreeHead> copy = editedCopy(original, readAt, size, edit);
        if (!copy || namesNoLocation(*copy, readAt, size))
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
