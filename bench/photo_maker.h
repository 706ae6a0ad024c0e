#pragma once

#include <QSize>
#include <QString>
#include <cstdint>
#include <filesystem>

namespace bench {

// Camera-sized by default: 24 megapixels.
inline constexpr QSize photoSize{6000, 4000};

// Writes a camera-like JPEG: smooth gradients and shapes under per-pixel
// sensor noise, so that it compresses as badly as a real photo (several MB at
// quality 92). `seed` makes each photo distinct; a progressive photo is
// written in several scans, as some cameras and most web tools do.
enum class Scans
{
    One,
    Progressive,
};
void writePhoto(const std::filesystem::path& path, std::uint32_t seed, QSize size = photoSize,
                int noise = 8, int quality = 92, Scans scans = Scans::One);

// Writes a JPEG of `size`, far larger than a camera's or of a panorama's
// shape, row by row: one noisy row repeated, shifted a little on each row,
// with an EXIF orientation other than 1 where one is given. For a
// progressive one, libjpeg holds the whole picture's coefficients while it
// writes the scans (about 1.5 samples a pixel, two bytes a sample).
void writeLargePhoto(const std::filesystem::path& path, QSize size, Scans scans,
                     int orientation = 1);

} // namespace bench
