#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// What a copy of a photo writes in place of the photo's first `replaced`
// bytes so that it tells nobody where the photo was taken; the rest of the
// file, the picture data from its SOS marker on, follows as it is.
struct LocationFreeHead
{
    std::vector<std::uint8_t> bytes;
    std::size_t replaced = 0;
};

// The head of `jpeg`, the first bytes of a file, without a position: the
// EXIF GPS block taken out (its pointer in any IFD of the chain or the Exif
// IFD removed, the block and its values zeroed; every other byte keeps its
// offset, as maker notes need), the XMP's GPS properties overwritten with
// blanks, in the extended XMP too (put together from its segments, put back
// in place). Metadata that cannot be walked safely is left out whole, EXIF
// and XMP, for a small EXIF block with the photo's orientation. Nothing when
// the file carries no position, or is no JPEG: it is copied as it is.
// `jpeg` holds the head whole, or else the whole file.
std::optional<LocationFreeHead> withoutLocation(std::span<const std::uint8_t> jpeg);

// Reads a file's head through `readAt(offset, buffer)` (the bytes read,
// fewer only at the end of the file) as far as withoutLocation needs, and
// gives its answer.
std::optional<LocationFreeHead> readWithoutLocation(
    const std::function<std::size_t(std::uint64_t, std::span<std::uint8_t>)>& readAt);

} // namespace platform
