#pragma once

// The edits that take a photo's location out of each kind of metadata in its
// head, which photo_location puts together for a copy. The words: a position
// is where the photo was taken in coordinates (GPS), a place names it (a
// city, a country), a location is either. Each edit throws Unreadable for
// metadata whose structure it cannot follow.

#include "jpeg_segments.h"
#include "platform/export_folder.h"
#include "tiff.h" // Unreadable

#include <cstdint>
#include <optional>
#include <vector>

namespace photo {

// How far an edit goes: metadata blanked where it names a location, or left
// out whole.
enum class Edit
{
    Blank,
    LeaveOut,
};

// EXIF (exif_gps.cpp)

// Removes the GPS block, the position, from the TIFF structure `tiff` of an
// EXIF segment: its pointer from every IFD of the chain and from the Exif
// IFD, the block and its values zeroed; no other byte moves.
bool removeExifGps(MutableBytes tiff);

// The orientation that the TIFF structure `tiff` of an EXIF segment gives,
// where it can be read.
std::optional<std::uint16_t> orientationIn(Bytes tiff);

// An EXIF segment that holds the orientation alone.
std::vector<std::uint8_t> orientationSegment(std::uint16_t orientation);

// XMP (xmp_location.cpp)

// Overwrites every position and place property of an XMP packet, an element
// or an attribute, with blanks: the markup stays well-formed and the packet
// keeps its length.
bool blankXmpLocation(MutableBytes packet);

// The same for the extended XMP among `segments` of `head`: put together
// from its segments, blanked as one packet and put back in place.
bool blankExtendedXmpLocation(MutableBytes head, const std::vector<Segment>& segments);

// IPTC in Photoshop's resources (photoshop_iptc.cpp)

// The IPTC datasets of `iim` without those of the place, each that repeats
// too.
std::vector<std::uint8_t> withoutPlaceDatasets(Bytes iim);

// `head` with the IPTC place datasets taken out of its Photoshop blocks,
// which shrink; an IPTC digest that matched the IPTC before matches it
// after. Nothing when no block holds a place.
std::optional<std::vector<std::uint8_t>> withoutIptcPlaces(Bytes head,
                                                           const std::vector<Segment>& segments);

// The IPTC place datasets of the Photoshop blocks of `head` taken out in
// place, zeros after the datasets that stay; a digest that matched is
// brought up to date.
bool blankIptcPlaces(MutableBytes head, const std::vector<Segment>& segments);

// The later pictures of a multi-picture file (multi_picture.cpp)

// Takes every location out of a picture's head in place; whether it found
// one.
using InPlaceEdit = bool (*)(MutableBytes head, const std::vector<Segment>& segments);

// The patches of the pictures after the first that the MPF index of
// `original`, the head, names, each edited by `blank` (or its metadata zeroed
// whole, where that fails or `edit` says so); the index in `edited`, the
// head that stands for it, made to find them where they are in the copy.
// Nothing throws: an index that cannot be read names no picture.
std::vector<platform::Patch> laterPictures(Bytes original, std::vector<std::uint8_t>& edited,
                                           const platform::ReadAt& readAt, Edit edit,
                                           InPlaceEdit blank);

// AFCP trailers (afcp_trailers.cpp)

// `patches`, the later pictures' edits, with the IPTC places of the AFCP
// trailers in the last bytes of the file after `from` taken out too. The
// copy's head is `shift` bytes longer than the file's. Nothing throws.
std::vector<platform::Patch> withTrailersEdited(std::vector<platform::Patch> patches,
                                                const platform::ReadAt& readAt, std::uint64_t size,
                                                std::uint64_t from, std::int64_t shift, Edit edit);

} // namespace photo
