#pragma once

#include "platform/export_folder.h"

#include <cstdint>
#include <optional>
#include <span>

namespace photo {

// What a copy of a photo writes in place of the photo's first bytes so that
// it tells nobody where the photo was taken; the rest of the file, the
// picture data from its SOS marker on, follows as it is.
using LocationFreeHead = platform::ReplacedHead;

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

// Reads a file's head through `readAt` as far as withoutLocation needs, and
// gives its answer: the head edit of a copy in the export folder.
std::optional<LocationFreeHead> readWithoutLocation(const platform::ReadAt& readAt);

} // namespace photo
