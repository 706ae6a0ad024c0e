#pragma once

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <memory>

namespace photo {

// The conversion between two matrix-shaper RGB profiles (a curve for each
// channel, then a 3x3 matrix), the kind cameras, phones and most screens
// have, for 8-bit samples: littlecms's own fixed-point arithmetic for such a
// pair, run in one loop over a line. littlecms gives the same bytes through
// its general path for any pixel format, which calls out for each pixel and
// takes about twice the time.
class MatrixShaper
{
public:
    // Nothing when either profile is not an RGB matrix-shaper. The profiles
    // are littlecms's handles.
    static std::unique_ptr<MatrixShaper> between(void* source, void* screen);

    // `width` pixels of Format_RGB32 (blue, green, red, unused) converted
    // in place; the unused byte stays as it is.
    void apply(uchar* line, int width) const;

private:
    MatrixShaper() = default;

    // Each channel's 8-bit sample, linear, in 1.14 fixed point.
    std::array<std::array<std::int32_t, 256>, 3> linear_{};
    // From the photo's linear RGB to the screen's, in 1.14 fixed point.
    std::array<std::array<std::int32_t, 3>, 3> matrix_{};
    // The screen's linear value, 0 to 1.0 in 1.14 fixed point, to its sample.
    static constexpr int outputSteps = 16385;
    std::array<std::array<std::uint8_t, outputSteps>, 3> encoded_{};
};

} // namespace photo
