#pragma once

// What the show takes from a photo's EXIF block: its orientation and its
// thumbnail.

#include "tiff.h"

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace photo {

// The name that starts an APP1 segment of EXIF, before its TIFF structure.
inline constexpr std::string_view exifName{"Exif\0\0", 6};

// Whether an APP1 segment's payload holds EXIF. Some writers end the name
// with 0xFF instead of a second 0.
bool isExif(std::span<const std::uint8_t> payload);

// Whether an APP1 segment's payload holds EXIF after a few stray bytes, as
// some damaged files have it, or under its name in other letters ("EXIF"):
// no browser reads it, but tools that read positions find it.
bool isExifAfterStrayBytes(std::span<const std::uint8_t> payload);

// Where the thumbnail's JPEG lies in `tiff`, the second IFD of its chain:
// its offset and length. Nothing when there is none. Throws Unreadable.
std::optional<std::pair<std::size_t, std::size_t>> thumbnailPlace(const Tiff& tiff);

// EXIF's orientation (1..8) in the first IFD of `tiff`, where it says one.
std::optional<int> orientationOf(const Tiff& tiff);

struct ExifSummary
{
    int orientation = 1;  // 1 where the block says nothing
    QByteArray thumbnail; // the thumbnail's JPEG, where there is one
};

// The orientation and the thumbnail of an APP1 payload of EXIF; what cannot
// be read is left out, nothing throws.
ExifSummary readExif(std::span<const std::uint8_t> payload);

} // namespace photo
