#pragma once

#include <filesystem>
#include <vector>

namespace bench {

// The least any viewer of a camera photo pays: the file read and decoded by
// libjpeg at an eighth of its size, the smallest scale it offers. The
// decoded samples, none when the file cannot be read.
std::vector<unsigned char> libjpegEighth(const std::filesystem::path& path);

} // namespace bench
