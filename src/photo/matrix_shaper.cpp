/*
 * Converts lines of pixels between two RGB profiles that consist of curves and a matrix, using
 * tables instead of a littlecms transform. MatrixShaper::between does the floating-point work
 * once: it tabulates the source curves, joins both matrices into one and tabulates the screen's
 * reversed curves. apply then needs a lookup, an integer matrix product and a second lookup for
 * each pixel. Linear values and matrix entries share one fixed-point scale, where 16384 stands for
 * 1.0. A null result from between leaves the pair to another method.
 */
#include "matrix_shaper.h"

#include <algorithm>
#include <cmath>
#include <lcms2.h>

namespace photo {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

struct CurveFreer
{
    // For curves made here, such as the reversed one; those from cmsReadTag belong to their
    // profile and must not be freed.
    void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};

constexpr std::array<cmsTagSignature, 3> curveTags{cmsSigRedTRCTag, cmsSigGreenTRCTag,
                                                   cmsSigBlueTRCTag};
constexpr std::array<cmsTagSignature, 3> colourantTags{cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                                       cmsSigBlueColorantTag};

bool isRgbMatrixShaper(cmsHPROFILE profile)
{
    // cmsIsMatrixShaper also accepts grey profiles with a single curve, hence the check of the
    // colour space.
    return cmsGetColorSpace(profile) == cmsSigRgbData && cmsIsMatrixShaper(profile);
}

// The profile's linear RGB to the connection space's XYZ: its colourants.
bool readColourants(cmsHPROFILE profile, Matrix& matrix)
{
    // Each colourant fills a column, so that the matrix times (r, g, b) adds up the three in
    // proportion. On failure the matrix may be partly filled.
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const auto* xyz =
            static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, colourantTags[channel]));
        if (xyz == nullptr)
            return false;
        matrix[0][channel] = xyz->X;
        matrix[1][channel] = xyz->Y;
        matrix[2][channel] = xyz->Z;
    }
    return true;
}

bool invert(const Matrix& m, Matrix& inverse)
{
    const double determinant = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Colourants that lie nearly in one plane have no usable inverse.
    if (std::abs(determinant) < 1e-9)
        return false;
    // Taking the indices cyclically gives each cofactor its sign. For row 0, column 1 it yields
    // m[2][1] * m[0][2] - m[2][2] * m[0][1], the minor already negated.
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            // The cofactor of the transposed position.
            const std::size_t r1 = (column + 1) % 3;
            const std::size_t r2 = (column + 2) % 3;
            const std::size_t c1 = (row + 1) % 3;
            const std::size_t c2 = (row + 2) % 3;
            inverse[row][column] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / determinant;
        }
    }
    return true;
}

// Rounds to the nearest step: 1.0 gives 16384, 0.5 gives 8192. The caller must pass a finite value
// small enough for 32 bits; the limits of 64 and 2 in between see to that.
std::int32_t fixed14(double value)
{
    return static_cast<std::int32_t>(std::floor(value * 16384.0 + 0.5));
}

} // namespace

std::unique_ptr<MatrixShaper> MatrixShaper::between(void* source, void* screen)
{
    if (!isRgbMatrixShaper(source) || !isRgbMatrixShaper(screen))
        return nullptr;
    Matrix toXyz{};
    Matrix fromXyz{};
    Matrix screenToXyz{};
    if (!readColourants(source, toXyz) || !readColourants(screen, screenToXyz) ||
        !invert(screenToXyz, fromXyz))
        return nullptr;

    std::unique_ptr<MatrixShaper> shaper(new MatrixShaper);
    // One matrix for both steps, source RGB to XYZ and XYZ to screen RGB. Two profiles with the
    // same colourants give 16384 on the diagonal and 0 elsewhere.
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            double sum = 0;
            for (std::size_t k = 0; k < 3; ++k)
                sum += fromXyz[row][k] * toXyz[k][column];
            // A profile's matrix moves colours by a few units at most: one
            // beyond that is garbage, left to littlecms.
            if (!std::isfinite(sum) || std::abs(sum) > 64)
                return nullptr;
            shaper->matrix_[row][column] = fixed14(sum);
        }
    }
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const auto* curve =
            static_cast<const cmsToneCurve*>(cmsReadTag(source, curveTags[channel]));
        const auto* screenCurve =
            static_cast<const cmsToneCurve*>(cmsReadTag(screen, curveTags[channel]));
        if (curve == nullptr || screenCurve == nullptr)
            return nullptr;
        // The screen's curve leads from encoded to linear values; the output needs the opposite
        // direction.
        const std::unique_ptr<cmsToneCurve, CurveFreer> encode(cmsReverseToneCurve(screenCurve));
        if (!encode)
            return nullptr;
        for (std::size_t sample = 0; sample < 256; ++sample) {
            const double value =
                cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(sample / 255.0));
            // Beyond 0 to 1 only in a broken curve: kept within two units.
            shaper->linear_[channel][sample] =
                fixed14(std::isfinite(value) ? std::clamp(value, -2.0, 2.0) : 0.0);
        }
        // The step is the linear value in fixed point, so apply can use its clamped result as the
        // index; 16384 needs an entry as well as 0.
        for (std::size_t step = 0; step < outputSteps; ++step) {
            const double encoded =
                cmsEvalToneCurveFloat(encode.get(), static_cast<cmsFloat32Number>(step / 16384.0));
            const double value = std::isfinite(encoded) ? std::clamp(encoded, 0.0, 1.0) : 0.0;
            // As littlecms rounds: to 16 bits, then to 8.
            const auto word = static_cast<std::uint32_t>(std::floor(value * 65535.0 + 0.5));
            // The sum fits 32 unsigned bits even at its largest: a word of 65535 gives 4286578943,
            // which shifts down to 255. A word of 32768 gives 128.
            shaper->encoded_[channel][step] =
                static_cast<std::uint8_t>(((word * 65281U + 8388608U) >> 24) & 0xFFU);
        }
    }
    return shaper;
}

void MatrixShaper::apply(uchar* line, int width) const
{
    constexpr std::int32_t one = 16384;
    for (int x = 0; x < width; ++x, line += 4) {
        // Red is at byte 2 and blue at byte 0, while the tables and the matrix count from red. All
        // three are read before any is written, as the line is changed in place; the fourth byte
        // stays as it is.
        const std::array<std::int32_t, 3> in{linear_[0][line[2]], linear_[1][line[1]],
                                             linear_[2][line[0]]};
        std::array<std::int32_t, 3> out{};
        // A product of two fixed-point values carries 28 fraction bits; adding 0x2000, half a
        // step, and shifting by 14 rounds it back. 8192 * 16384 comes out as 8192.
        for (std::size_t row = 0; row < 3; ++row) {
            // In 64 bits: a broken profile's matrix and curves can take the
            // sum past 32.
            const std::int64_t value =
                (std::int64_t{matrix_[row][0]} * in[0] + std::int64_t{matrix_[row][1]} * in[1] +
                 std::int64_t{matrix_[row][2]} * in[2] + 0x2000) >>
                14;
            // Colours the screen cannot show are cut off channel by channel, which also keeps the
            // index within the table.
            out[row] = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, one));
        }
        line[2] = encoded_[0][static_cast<std::size_t>(out[0])];
        line[1] = encoded_[1][static_cast<std::size_t>(out[1])];
        line[0] = encoded_[2][static_cast<std::size_t>(out[2])];
    }
}

} // namespace photo
