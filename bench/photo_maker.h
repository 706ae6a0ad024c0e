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
// quality 92). `seed` makes each photo distinct; `progressive` writes it in
// several scans, as some cameras and most web tools do.
void writePhoto(const std::filesystem::path& path, std::uint32_t seed, QSize size = photoSize,
                int noise = 8, int quality = 92, bool progressive = false);

} // namespace bench
