// A photo's colours as colour-managed browsers show them: charts of flat
// patches written in several colour spaces with their profiles embedded,
// each shown patch against littlecms's own conversion of the patch's values
// into the screen's profile; the profiles that cannot be used, shown as an
// untagged photo; sRGB photos as decoded.

#include "photo/matrix_shaper.h"
#include "photo/picture.h"
#include "support/jpeg_bytes.h"
#include "support/libjpeg_writer.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <iostream>
#include <lcms2.h>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct ProfileCloser
{
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter
{
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Transform = std::unique_ptr<void, TransformDeleter>;

QByteArray saved(const Profile& profile)
{
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &size))
        throw std::runtime_error("cannot save a profile");
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    cmsSaveProfileToMem(profile.get(), bytes.data(), &size);
    return bytes;
}

Profile opened(const QByteArray& bytes)
{
    return Profile(
        cmsOpenProfileFromMem(bytes.constData(), static_cast<cmsUInt32Number>(bytes.size())));
}

// No profile is sRGB, as browsers take it.
Profile openedOrSrgb(const QByteArray& bytes)
{
    return bytes.isEmpty() ? Profile(cmsCreate_sRGBProfile()) : opened(bytes);
}

// Debian's profiles, from the test set-up's packages. Wine sees the host's
// files on its drive Z:.
QByteArray systemProfile(const QString& path)
{
#ifdef _WIN32
    QFile file(QStringLiteral("Z:") + path);
#else
    QFile file(path);
#endif
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing " + path.toStdString() + ": run scripts/setup.sh test");
    return file.readAll();
}

// Apple's Display P3, which iPhones write: P3's primaries, D65, sRGB's curve.
QByteArray displayP3()
{
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    const std::array<cmsFloat64Number, 5> srgbCurve{2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92,
                                                    0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve.data());
    std::array<cmsToneCurve*, 3> curves{curve, curve, curve};
    const Profile profile(cmsCreateRGBProfile(&white, &primaries, curves.data()));
    cmsFreeToneCurve(curve);
    return saved(profile);
}

QByteArray adobeRgb()
{
    return systemProfile(QStringLiteral("/usr/share/color/icc/colord/AdobeRGB1998.icc"));
}

QByteArray greyGamma18()
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
    const Profile profile(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return saved(profile);
}

int sampleThrough(const cmsUInt16Number in[], cmsUInt16Number out[], void* transform)
{
    cmsDoTransform(transform, in, out, 1);
    return TRUE;
}

// The same colours as a print's rendering writes them into a perceptual
// table: black lifted to L* 25, the rest pressed into the range left.
int sampleFaded(const cmsUInt16Number in[], cmsUInt16Number out[], void* transform)
{
    cmsDoTransform(transform, in, out, 1);
    // L* 0 to 100 over the whole 16-bit range (the version 4 encoding).
    out[0] = static_cast<cmsUInt16Number>(0x4000 + out[0] * 3 / 4);
    return TRUE;
}

using Sampler = int (*)(const cmsUInt16Number in[], cmsUInt16Number out[], void* transform);

// The matrix profile `matrix` as a table profile: its colours sampled into
// grids that map RGB to Lab, as profiling software writes them, one for each
// tag of `tables`, filled by its sampler. A version 4 profile, as ones whose
// black point littlecms would scale at the perceptual intent are.
QByteArray asTable(const QByteArray& matrix,
                   const std::vector<std::pair<cmsTagSignature, Sampler>>& tables = {
                       {cmsSigAToB0Tag, sampleThrough}})
{
    const Profile source = opened(matrix);
    const Profile lab(cmsCreateLab4Profile(nullptr));
    const Transform toLab(cmsCreateTransform(source.get(), TYPE_RGB_16, lab.get(), TYPE_Lab_16,
                                             INTENT_RELATIVE_COLORIMETRIC, 0));
    const Profile table(cmsCreateProfilePlaceholder(nullptr));
    cmsSetProfileVersion(table.get(), 4.3);
    cmsSetDeviceClass(table.get(), cmsSigDisplayClass);
    cmsSetColorSpace(table.get(), cmsSigRgbData);
    cmsSetPCS(table.get(), cmsSigLabData);
    for (const auto& [tag, sampler] : tables) {
        cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 3);
        cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 33, 3, 3, nullptr);
        cmsStageSampleCLut16bit(grid, sampler, toLab.get(), 0);
        // Curves on either side, as the format asks: none that change anything.
        cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
        cmsPipelineInsertStage(pipeline, cmsAT_END, grid);
        cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
        cmsWriteTag(table.get(), tag, pipeline);
        cmsPipelineFree(pipeline);
    }
    cmsWriteTag(table.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ());
    return saved(table);
}

enum class Space
{
    Rgb,
    Grey,
    Cmyk, // stored inverted, as Adobe's programs write it
    Ycck,
};

int channelsOf(Space space)
{
    return space == Space::Rgb ? 3 : space == Space::Grey ? 1 : 4;
}

// Twelve patches, each a colour in the photo's own space: the primaries and
// their mixes, greys, a skin tone, foliage, a violet; for CMYK, each ink, their
// overprints, tints, rich black.
std::vector<std::vector<uchar>> patchesOf(Space space)
{
    switch (space) {
    case Space::Rgb:
        return {{255, 0, 0},   {0, 255, 0},     {0, 0, 255},     {0, 255, 255},
                {255, 0, 255}, {255, 255, 0},   {255, 255, 255}, {128, 128, 128},
                {32, 32, 32},  {200, 150, 120}, {60, 120, 60},   {90, 60, 160}};
    case Space::Grey:
        return {{0}, {16}, {40}, {64}, {90}, {110}, {128}, {150}, {180}, {210}, {235}, {255}};
    case Space::Cmyk:
    case Space::Ycck:
        break;
    }
    return {{255, 0, 0, 0},  {0, 255, 0, 0},   {0, 0, 255, 0},   {0, 0, 0, 255},
            {0, 0, 0, 0},    {255, 255, 0, 0}, {0, 255, 255, 0}, {255, 0, 255, 0},
            {64, 64, 64, 0}, {20, 60, 90, 10}, {128, 0, 0, 128}, {160, 120, 120, 255}};
}

constexpr int patchSide = 32;
constexpr int columns = 4;
constexpr int rows = 3;
const QSize chartSize(columns* patchSide, rows* patchSide);

QPoint patchCentre(int patch)
{
    return {(patch % columns) * patchSide + patchSide / 2,
            (patch / columns) * patchSide + patchSide / 2};
}

// The chart as a JPEG that libjpeg writes, at quality 95.
QByteArray chart(Space space)
{
    const std::vector<std::vector<uchar>> patches = patchesOf(space);
    const bool inverted = space == Space::Cmyk || space == Space::Ycck;
    Samples samples{chartSize.width(), chartSize.height(), channelsOf(space), {}};
    for (int y = 0; y < chartSize.height(); ++y)
        for (int x = 0; x < chartSize.width(); ++x)
            for (const uchar value :
                 patches[static_cast<std::size_t>(y / patchSide * columns + x / patchSide)])
                samples.values.push_back(inverted ? static_cast<uchar>(255 - value) : value);
    return libjpegEncode(std::move(samples), 95,
                         space == Space::Ycck ? LibjpegLayout::Ycck : LibjpegLayout::Sequential);
}

photo::DecodedPicture shown(QByteArray jpeg, const QByteArray& screenProfile = {},
                            photo::PictureLoadOptions options = {})
{
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::ReadOnly);
    options.screenProfile = screenProfile;
    return photo::decodePicture(buffer, jpeg.size(), chartSize, options);
}

// The average of a patch's middle, away from its edges' compression.
std::array<double, 3> patchColour(const QImage& picture, int patch)
{
    const QPoint centre = patchCentre(patch);
    std::array<double, 3> sum{};
    int count = 0;
    for (int y = centre.y() - 8; y < centre.y() + 8; ++y) {
        for (int x = centre.x() - 8; x < centre.x() + 8; ++x) {
            const QRgb pixel = picture.pixel(x, y);
            sum[0] += qRed(pixel);
            sum[1] += qGreen(pixel);
            sum[2] += qBlue(pixel);
            ++count;
        }
    }
    for (double& channel : sum)
        channel /= count;
    return sum;
}

struct DeltaE
{
    double mean = 0;
    double largest = 0;
};

// Delta E 1976 between the shown patches and littlecms's conversion of
// their values from `photoProfile` into `screenProfile` (none: sRGB), both
// seen through the screen's profile.
DeltaE deltaE(const QImage& picture, Space space, const QByteArray& photoProfile,
              const QByteArray& screenProfile)
{
    const Profile source = opened(photoProfile);
    const Profile screen = openedOrSrgb(screenProfile);
    const Profile lab(cmsCreateLab4Profile(nullptr));
    // A grey picture in an RGB profile: its greys as equal red, green and
    // blue, as browsers take them.
    const bool greyAsRgb = space == Space::Grey && cmsGetColorSpace(source.get()) == cmsSigRgbData;
    const cmsUInt32Number format = space == Space::Rgb || greyAsRgb ? TYPE_RGB_8
                                   : space == Space::Grey           ? TYPE_GRAY_8
                                                                    : TYPE_CMYK_8;
    const Transform convert(cmsCreateTransform(source.get(), format, screen.get(), TYPE_RGB_8,
                                               INTENT_RELATIVE_COLORIMETRIC, 0));
    const Transform screenToLab(cmsCreateTransform(screen.get(), TYPE_RGB_DBL, lab.get(),
                                                   TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0));
    if (!convert || !screenToLab)
        throw std::runtime_error("littlecms cannot convert the chart");
    const std::vector<std::vector<uchar>> patches = patchesOf(space);
    DeltaE result;
    for (std::size_t i = 0; i < patches.size(); ++i) {
        std::array<uchar, 3> wanted{};
        const std::vector<uchar> values =
            greyAsRgb ? std::vector<uchar>(3, patches[i][0]) : patches[i];
        cmsDoTransform(convert.get(), values.data(), wanted.data(), 1);
        const std::array<double, 3> got = patchColour(picture, static_cast<int>(i));
        std::array<double, 3> wantedUnit{};
        std::array<double, 3> gotUnit{};
        for (std::size_t c = 0; c < 3; ++c) {
            wantedUnit[c] = wanted[c] / 255.0;
            gotUnit[c] = got[c] / 255.0;
        }
        cmsCIELab wantedLab{};
        cmsCIELab gotLab{};
        cmsDoTransform(screenToLab.get(), wantedUnit.data(), &wantedLab, 1);
        cmsDoTransform(screenToLab.get(), gotUnit.data(), &gotLab, 1);
        const double difference = cmsDeltaE(&wantedLab, &gotLab);
        result.mean += difference / static_cast<double>(patches.size());
        result.largest = std::max(result.largest, difference);
    }
    return result;
}

struct ProfileCase
{
    const char* what;
    Space space;
    QByteArray (*profile)();
    // The profile whose colorimetric conversion the browsers show the photo
    // as, where it is not the photo's own.
    QByteArray (*shownAs)() = nullptr;
};

struct ScreenCase
{
    const char* what;
    QByteArray (*profile)();
};

QByteArray noProfile()
{
    return {};
}

const std::vector<ProfileCase> photoProfiles{
    {"display_p3", Space::Rgb, displayP3},
    {"adobe_rgb", Space::Rgb, [] { return adobeRgb(); }},
    {"adobe_rgb_as_table", Space::Rgb, [] { return asTable(adobeRgb()); }},
    // A printer's profile with a rendering of its own in the perceptual
    // table: browsers take that table.
    {"table_with_its_own_perceptual_rendering", Space::Rgb,
     [] {
         return asTable(adobeRgb(),
                        {{cmsSigAToB0Tag, sampleFaded}, {cmsSigAToB1Tag, sampleThrough}});
     },
     [] {
         return asTable(adobeRgb(), {{cmsSigAToB0Tag, sampleFaded}});
     }},
    {"prophoto", Space::Rgb,
     [] { return systemProfile(QStringLiteral("/usr/share/color/icc/colord/ProPhotoRGB.icc")); }},
    {"wide_gamut", Space::Rgb,
     [] { return systemProfile(QStringLiteral("/usr/share/color/icc/colord/WideGamutRGB.icc")); }},
    {"eci_rgb_v2_lstar", Space::Rgb,
     [] { return systemProfile(QStringLiteral("/usr/share/color/icc/colord/ECI-RGBv2.icc")); }},
    {"cmyk", Space::Cmyk,
     [] {
         return systemProfile(QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc"));
     }},
    {"ycck", Space::Ycck,
     [] {
         return systemProfile(QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc"));
     }},
    {"grey_gamma_1_8", Space::Grey, greyGamma18},
    // Browsers take the greys as equal red, green and blue in the profile.
    {"adobe_rgb_on_a_grey_photo", Space::Grey, [] { return adobeRgb(); }},
    {"prophoto_on_a_grey_photo", Space::Grey,
     [] { return systemProfile(QStringLiteral("/usr/share/color/icc/colord/ProPhotoRGB.icc")); }},
};

const std::vector<ScreenCase> screens{
    {"plain_screen", noProfile},
    {"display_p3_screen", displayP3},
    {"adobe_rgb_screen", [] { return adobeRgb(); }},
};

void PrintTo(const ProfileCase& c, std::ostream* os)
{
    *os << c.what;
}

void PrintTo(const ScreenCase& c, std::ostream* os)
{
    *os << c.what;
}

class ColourChart : public ::testing::TestWithParam<std::tuple<ProfileCase, ScreenCase>>
{
};

TEST_P(ColourChart, PatchesAreShownAsLittlecmsConvertsThem)
{
    const auto& [photoCase, screenCase] = GetParam();
    const QByteArray profile = photoCase.profile();
    const QByteArray screen = screenCase.profile();
    const photo::DecodedPicture decoded =
        shown(withProfile(chart(photoCase.space), profile), screen);
    ASSERT_EQ(decoded.picture.size(), chartSize);
    // Format_RGB32's fourth byte is 0xFF, as Qt's painting takes it. A grey
    // picture whose profile is the screen's stays as decoded.
    if (decoded.picture.format() != QImage::Format_Grayscale8 || photoCase.space != Space::Grey) {
        ASSERT_EQ(decoded.picture.format(), QImage::Format_RGB32);
        for (int y = 0; y < chartSize.height(); ++y)
            for (int x = 0; x < chartSize.width(); ++x)
                ASSERT_EQ(decoded.picture.constScanLine(y)[x * 4 + 3], 0xFF)
                    << "at " << x << ", " << y;
    }
    const QByteArray shownAs = photoCase.shownAs ? photoCase.shownAs() : profile;
    const DeltaE difference = deltaE(decoded.picture, photoCase.space, shownAs, screen);
    std::cout << photoCase.what << " on " << screenCase.what << ": delta E mean " << difference.mean
              << ", largest " << difference.largest << '\n';
    EXPECT_LT(difference.mean, 3);
    EXPECT_LT(difference.largest, 6);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ColourChart,
                         ::testing::Combine(::testing::ValuesIn(photoProfiles),
                                            ::testing::ValuesIn(screens)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).what) + "_on_" +
                                    std::get<1>(info.param).what;
                         });

// Two whole profiles, as a careless editor leaves them: browsers take the
// first.
TEST(ColourProfile, OfTwoWholeProfilesTheFirstCounts)
{
    const QByteArray prophoto =
        systemProfile(QStringLiteral("/usr/share/color/icc/colord/ProPhotoRGB.icc"));
    const QByteArray srgb = saved(Profile(cmsCreate_sRGBProfile()));
    const QImage first = shown(withProfile(chart(Space::Rgb), prophoto)).picture;
    ASSERT_NE(first, shown(chart(Space::Rgb)).picture);
    EXPECT_EQ(shown(withProfile(withProfile(chart(Space::Rgb), srgb), prophoto)).picture, first);
}

// A linear grey profile puts many levels of the screen between its darkest
// greys: each is converted exactly, not between every eighth.
TEST(ColourProfile, TheDarkestGreysOfALinearProfileAreConvertedExactly)
{
    const std::vector<uchar> greys{1, 2, 3, 4, 5, 6, 8, 12};
    constexpr int side = 16;
    const int width = side * static_cast<int>(greys.size());
    Samples samples{width, side, 1, {}};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < width; ++x)
            samples.values.push_back(greys[static_cast<std::size_t>(x / side)]);
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0);
    const Profile linear(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    QByteArray jpeg = withProfile(libjpegEncode(std::move(samples), 100), saved(linear));
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::ReadOnly);
    const QImage picture = photo::decodePicture(buffer, jpeg.size(), QSize(width, side)).picture;
    ASSERT_EQ(picture.size(), QSize(width, side));

    const Profile srgb(cmsCreate_sRGBProfile());
    const Transform exact(cmsCreateTransform(linear.get(), TYPE_GRAY_8, srgb.get(), TYPE_RGB_8,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE));
    ASSERT_TRUE(exact);
    for (std::size_t i = 0; i < greys.size(); ++i) {
        std::array<uchar, 3> wanted{};
        cmsDoTransform(exact.get(), &greys[i], wanted.data(), 1);
        const QRgb got = picture.pixel(static_cast<int>(i) * side + side / 2, side / 2);
        EXPECT_NEAR(qRed(got), wanted[0], 1) << "grey " << int{greys[i]};
    }
}

TEST(ColourProfile, ThumbnailIsShownInThePhotosColoursToo)
{
    const QByteArray profile = adobeRgb();
    // Cameras write the thumbnail in the photo's colours, without a profile
    // of its own.
    const QByteArray photo =
        withProfile(withExifThumbnail(chart(Space::Rgb), 1, chart(Space::Rgb)), profile);
    QImage thumbnail;
    photo::PictureLoadOptions options;
    options.thumbnailReady = [&](const QImage& given) { thumbnail = given; };
    const photo::DecodedPicture decoded = shown(photo, {}, options);
    ASSERT_EQ(thumbnail.size(), chartSize);
    ASSERT_EQ(decoded.picture.size(), chartSize);
    for (const QImage& picture : {thumbnail, decoded.picture}) {
        const DeltaE difference = deltaE(picture, Space::Rgb, profile, {});
        EXPECT_LT(difference.mean, 3);
        EXPECT_LT(difference.largest, 6);
    }
}

// The same pixels as an untagged photo's, not one converted: sRGB profiles
// of several makers, and a screen that is sRGB too.
TEST(ColourProfile, SrgbPhotosAreShownAsUntaggedOnes)
{
    const QImage untagged = shown(chart(Space::Rgb)).picture;
    ASSERT_FALSE(untagged.isNull());
    const QByteArray littlecms = saved(Profile(cmsCreate_sRGBProfile()));
    const QByteArray colord = systemProfile(QStringLiteral("/usr/share/color/icc/colord/sRGB.icc"));
    for (const auto& [photoProfile, screenProfile] :
         {std::pair{littlecms, QByteArray()}, std::pair{colord, QByteArray()},
          std::pair{QByteArray(), colord}, std::pair{colord, littlecms}}) {
        EXPECT_EQ(shown(withProfile(chart(Space::Rgb), photoProfile), screenProfile).picture,
                  untagged);
    }
    // A grey photo stays one byte a pixel.
    EXPECT_EQ(shown(chart(Space::Grey)).picture.format(), QImage::Format_Grayscale8);
}

// The APP2 segments of `jpeg` after SOI, each a piece of its profile.
std::vector<QByteArray> pieces(const QByteArray& jpeg)
{
    std::vector<QByteArray> found;
    for (qsizetype at = 2; at + 4 <= jpeg.size() && jpeg[at + 1] == '\xE2';) {
        const int length =
            (static_cast<uchar>(jpeg[at + 2]) << 8) | static_cast<uchar>(jpeg[at + 3]);
        found.push_back(jpeg.mid(at, 2 + length));
        at += 2 + length;
    }
    return found;
}

// A profile in three pieces, changed by `change`.
QByteArray withChangedPieces(const QByteArray& jpeg,
                             void (*change)(std::vector<QByteArray>& pieces))
{
    const QByteArray profile = adobeRgb();
    const QByteArray tagged = withProfile(jpeg, profile, profile.size() / 3 + 1);
    std::vector<QByteArray> parts = pieces(tagged);
    qsizetype length = 0;
    for (const QByteArray& piece : parts)
        length += piece.size();
    change(parts);
    QByteArray changed = tagged.left(2);
    for (const QByteArray& piece : parts)
        changed += piece;
    return changed + tagged.mid(2 + length);
}

struct BrokenCase
{
    const char* what;
    Space space;
    QByteArray (*photo)(const QByteArray& jpeg);
};

void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.what;
}

class BrokenProfile : public ::testing::TestWithParam<BrokenCase>
{
};

TEST_P(BrokenProfile, PhotoIsShownAsAnUntaggedOne)
{
    const BrokenCase& c = GetParam();
    const QImage untagged = shown(chart(c.space)).picture;
    ASSERT_FALSE(untagged.isNull());
    EXPECT_EQ(shown(c.photo(chart(c.space))).picture, untagged);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, BrokenProfile,
    ::testing::Values(
        BrokenCase{
            "garbage", Space::Rgb,
            [](const QByteArray& jpeg) { return withProfile(jpeg, QByteArray(128, '\x11')); }},
        BrokenCase{"cut_short", Space::Rgb,
                   [](const QByteArray& jpeg) {
                       const QByteArray profile = adobeRgb();
                       return withProfile(jpeg, profile.left(profile.size() / 2));
                   }},
        BrokenCase{"a_piece_missing", Space::Rgb,
                   [](const QByteArray& jpeg) {
                       return withChangedPieces(jpeg, [](std::vector<QByteArray>& parts) {
                           parts.erase(parts.begin() + 1);
                       });
                   }},
        BrokenCase{"a_piece_numbered_twice", Space::Rgb,
                   [](const QByteArray& jpeg) {
                       return withChangedPieces(
                           jpeg, [](std::vector<QByteArray>& parts) { parts[2][4 + 12] = '\x02'; });
                   }},
        BrokenCase{"larger_than_the_ceiling", Space::Rgb,
                   [](const QByteArray& jpeg) {
                       // Usable but for its size: littlecms reads what its
                       // header says and leaves the rest.
                       QByteArray profile = adobeRgb();
                       profile.resize(photo::maxProfileBytes + 1, '\0');
                       return withProfile(jpeg, profile);
                   }},
        BrokenCase{"cmyk_profile_on_an_rgb_photo", Space::Rgb,
                   [](const QByteArray& jpeg) {
                       return withProfile(
                           jpeg, systemProfile(QStringLiteral(
                                     "/usr/share/color/icc/ghostscript/default_cmyk.icc")));
                   }},
        BrokenCase{"lab_profile", Space::Rgb,
                   [](const QByteArray& jpeg) {
                       return withProfile(jpeg, saved(Profile(cmsCreateLab4Profile(nullptr))));
                   }},
        BrokenCase{
            "garbage_on_a_cmyk_photo", Space::Cmyk,
            [](const QByteArray& jpeg) { return withProfile(jpeg, QByteArray(128, '\x11')); }}),
    [](const auto& info) { return std::string(info.param.what); });

// A conversion is made once for each pair of profiles, whichever decode asks
// first, and reused by all.
TEST(ColourTransforms, EachPairOfProfilesIsMadeOnceAndShared)
{
    photo::ColourTransforms transforms;
    const QByteArray p3 = displayP3();
    const QByteArray adobe = adobeRgb();
    std::vector<std::shared_ptr<const photo::ColourTransform>> found(4);
    {
        std::vector<std::jthread> decodes;
        for (auto& transform : found)
            decodes.emplace_back(
                [&] { transform = transforms.find(p3, photo::PixelLayout::Rgb, {}); });
    }
    ASSERT_NE(found[0], nullptr);
    for (const auto& transform : found)
        EXPECT_EQ(transform, found[0]);
    EXPECT_NE(transforms.find(p3, photo::PixelLayout::Rgb, adobe), found[0]);
    EXPECT_EQ(transforms.find(QByteArray(p3), photo::PixelLayout::Rgb, {}), found[0]);
}

// Every colour of an RGB grid, as Format_RGB32 lines with the unused byte
// set to a mark that must stay.
std::vector<uchar> everyColour(int levels)
{
    std::vector<uchar> pixels;
    for (int b = 0; b < levels; ++b)
        for (int g = 0; g < levels; ++g)
            for (int r = 0; r < levels; ++r)
                pixels.insert(pixels.end(), {static_cast<uchar>(b * 255 / (levels - 1)),
                                             static_cast<uchar>(g * 255 / (levels - 1)),
                                             static_cast<uchar>(r * 255 / (levels - 1)), 0x5A});
    return pixels;
}

std::vector<uchar> littlecmsConverts(const QByteArray& photoProfile,
                                     const QByteArray& screenProfile, std::vector<uchar> pixels)
{
    const Profile source = openedOrSrgb(photoProfile);
    const Profile screen = openedOrSrgb(screenProfile);
    const Transform convert(cmsCreateTransform(source.get(), TYPE_BGRA_8, screen.get(), TYPE_BGRA_8,
                                               INTENT_RELATIVE_COLORIMETRIC, 0));
    if (!convert)
        throw std::runtime_error("littlecms cannot convert");
    cmsDoTransform(convert.get(), pixels.data(), pixels.data(),
                   static_cast<cmsUInt32Number>(pixels.size() / 4));
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 0x5A;
    return pixels;
}

// Adobe RGB's matrix and curves with the tables of ProPhoto beside them,
// which littlecms takes first: the kind of profile a camera maker writes
// with both.
QByteArray matrixWithOtherTables()
{
    const Profile tables = opened(
        asTable(systemProfile(QStringLiteral("/usr/share/color/icc/colord/ProPhotoRGB.icc"))));
    const Profile profile = opened(adobeRgb());
    cmsWriteTag(profile.get(), cmsSigAToB0Tag, cmsReadTag(tables.get(), cmsSigAToB0Tag));
    return saved(profile);
}

struct PairCase
{
    const char* what;
    QByteArray (*photo)();
    QByteArray (*screen)();
};

void PrintTo(const PairCase& c, std::ostream* os)
{
    *os << c.what;
}

const std::vector<PairCase> matrixShaperPairs{
    {"adobe_rgb_on_a_plain_screen", adobeRgb, noProfile},
    {"display_p3_on_a_plain_screen", displayP3, noProfile},
    {"prophoto_on_a_plain_screen",
     [] { return systemProfile(QStringLiteral("/usr/share/color/icc/colord/ProPhotoRGB.icc")); },
     noProfile},
    {"wide_gamut_on_an_adobe_rgb_screen",
     [] { return systemProfile(QStringLiteral("/usr/share/color/icc/colord/WideGamutRGB.icc")); },
     adobeRgb},
    {"untagged_on_a_display_p3_screen", noProfile, displayP3},
};

class QuickConversion : public ::testing::TestWithParam<PairCase>
{
};

// The quick conversion of two matrix-shaper profiles gives littlecms's own
// bytes for every colour.
TEST_P(QuickConversion, GivesLittlecmsColours)
{
    const QByteArray photoProfile = GetParam().photo();
    const QByteArray screenProfile = GetParam().screen();
    const Profile source = openedOrSrgb(photoProfile);
    const Profile screen = openedOrSrgb(screenProfile);
    const auto quick = photo::MatrixShaper::between(source.get(), screen.get());
    ASSERT_NE(quick, nullptr);
    std::vector<uchar> pixels = everyColour(64);
    const std::vector<uchar> wanted = littlecmsConverts(photoProfile, screenProfile, pixels);
    quick->apply(pixels.data(), static_cast<int>(pixels.size() / 4));
    EXPECT_EQ(pixels, wanted);
}

INSTANTIATE_TEST_SUITE_P(Profiles, QuickConversion, ::testing::ValuesIn(matrixShaperPairs),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(QuickConversion, IsOnlyForTwoRgbMatrixShapers)
{
    const Profile srgb(cmsCreate_sRGBProfile());
    const Profile table = opened(asTable(adobeRgb()));
    const Profile grey = opened(greyGamma18());
    const Profile cmyk =
        opened(systemProfile(QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc")));
    for (const Profile* other : {&table, &grey, &cmyk}) {
        EXPECT_EQ(photo::MatrixShaper::between(other->get(), srgb.get()), nullptr);
        EXPECT_EQ(photo::MatrixShaper::between(srgb.get(), other->get()), nullptr);
    }
}

// Whichever way a conversion is made, a picture gets littlecms's colours:
// also from a profile whose tables littlecms prefers to its matrix.
TEST(ColourTransforms, ConvertAsLittlecmsDoes)
{
    const std::vector<std::pair<const char*, QByteArray>> photos{
        {"matrix", adobeRgb()},
        {"table", asTable(adobeRgb())},
        {"matrix with other tables", matrixWithOtherTables()},
    };
    photo::ColourTransforms transforms;
    for (const auto& [what, profile] : photos) {
        SCOPED_TRACE(what);
        const auto transform = transforms.find(profile, photo::PixelLayout::Rgb, {});
        ASSERT_NE(transform, nullptr);
        const std::vector<uchar> pixels = everyColour(32);
        QImage picture(32 * 32, 32, QImage::Format_RGB32);
        std::copy(pixels.begin(), pixels.end(), picture.bits());
        const QImage converted = transform->apply(picture);
        const std::vector<uchar> wanted = littlecmsConverts(profile, {}, pixels);
        ASSERT_EQ(converted.sizeInBytes(), static_cast<qsizetype>(wanted.size()));
        int largest = 0;
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (i % 4 != 3)
                largest = std::max(largest, std::abs(converted.constBits()[i] - wanted[i]));
        EXPECT_EQ(largest, 0);
    }
}

} // namespace
