#pragma once

#include "platform/export_folder.h"

#include <cstdint>
#include <optional>
#include <span>

namespace photo {

// What a copy of a photo writes in place of the photo's first bytes so that
// it tells nobody where the photo was taken; the rest of the file, the
// picture data from its SOS marker on, follows as it is, but for patches of
// the same length in the metadata of later pictures and trailers.
using LocationFreeHead = platform::ReplacedHead;

// The head of `jpeg`, the first bytes of a file, without a position or a
// place: the EXIF GPS block taken out (its pointer in any IFD of the chain or
// the Exif IFD removed, the block and its values zeroed; every other byte
// keeps its offset, as maker notes need), the XMP's GPS and place properties
// overwritten with blanks, in the extended XMP too (put together from its
// segments, put back in place), the IPTC place datasets taken out of
// Photoshop's resources, which shrink (read as one block where they go on
// over several segments; a digest that matched is brought up to date). The
// pictures that a multi-picture index names after the first get the same
// edits in place, as patches, and the index follows them where the head got
// shorter; so do the IPTC blocks of AFCP trailers near the end, whose
// offsets follow the head too. Metadata that cannot be walked safely is left
// out whole, EXIF, XMP and Photoshop's, for a small EXIF block with the
// photo's orientation; so is all of it when an edit leaves a copy that
// still names a location (as only a damaged or crafted file can), and when even
// that does, std::runtime_error is thrown. Nothing when the file names no
// location, or is no JPEG: it is copied as it is.
// `jpeg` holds the head whole, or else the whole file; later pictures and
// trailers are found only in the whole file.
std::optional<LocationFreeHead> withoutLocation(std::span<const std::uint8_t> jpeg);

// Reads a file's head through `readAt` as far as withoutLocation needs, and
// gives its answer: the head edit of a copy in the export folder.
std::optional<LocationFreeHead> readWithoutLocation(const platform::ReadAt& readAt,
                                                    std::uint64_t size);

} // namespace photo
