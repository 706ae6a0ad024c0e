#include "colour_transform.h"

#include "matrix_shaper.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <lcms2.h>
#include <vector>

namespace photo {

namespace {

// Enough for a folder of photos from a few cameras and phones on one or two
// screens; the oldest conversion goes first.
constexpr std::size_t maxTransforms = 8;

// Each value of an RGB channel's grid, and each grey, compared between a
// conversion and no conversion: one that moves none by more than the
// rounding (an sRGB profile of another maker) is no conversion.
constexpr int gridSteps = 17;
constexpr int roundingSlack = 1;

struct ProfileCloser
{
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct CurveFreer
{
    void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};

cmsColorSpaceSignature spaceOf(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::Grey:
        return cmsSigGrayData;
    case PixelLayout::InvertedCmyk:
        return cmsSigCmykData;
    case PixelLayout::Rgb:
        break;
    }
    return cmsSigRgbData;
}

cmsUInt32Number formatOf(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::Grey:
        return TYPE_GRAY_8;
    case PixelLayout::InvertedCmyk:
        return TYPE_CMYK_8_REV;
    case PixelLayout::Rgb:
        break;
    }
    return TYPE_BGRA_8;
}

// A device profile of `space`; nothing for anything else (cut short,
// garbage, another colour space, a device link). Whether littlecms can
// convert with it tells when the conversion is made.
Profile openProfile(cmsContext context, const QByteArray& bytes, cmsColorSpaceSignature space)
{
    // Its first four bytes give its size: fewer bytes are a profile cut
    // short, whose missing tags littlecms would pass over.
    if (bytes.size() < 4 || bytes.size() > maxProfileBytes ||
        qFromBigEndian<quint32>(bytes.constData()) > static_cast<quint32>(bytes.size()))
        return {};
    Profile profile(cmsOpenProfileFromMemTHR(context, bytes.constData(),
                                             static_cast<cmsUInt32Number>(bytes.size())));
    if (!profile)
        return {};
    const cmsProfileClassSignature kind = cmsGetDeviceClass(profile.get());
    const bool device = kind == cmsSigInputClass || kind == cmsSigDisplayClass ||
                        kind == cmsSigOutputClass || kind == cmsSigColorSpaceClass;
    // No asking for the intent's own table: a profile with only the
    // perceptual one is used with it, as the ICC's rules say and littlecms does.
    if (!device || cmsGetColorSpace(profile.get()) != space)
        return {};
    return profile;
}

// What browsers take a photo without a profile for: sRGB, its greys on
// sRGB's curve.
Profile standardProfile(cmsContext context, PixelLayout layout)
{
    if (layout == PixelLayout::Rgb)
        return Profile(cmsCreate_sRGBProfileTHR(context));
    if (layout != PixelLayout::Grey)
        return {};
    const std::array<cmsFloat64Number, 5> srgbCurve{2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92,
                                                    0.04045};
    const std::unique_ptr<cmsToneCurve, CurveFreer> curve(
        cmsBuildParametricToneCurve(context, 4, srgbCurve.data()));
    if (!curve)
        return {};
    return Profile(cmsCreateGrayProfileTHR(context, cmsD50_xyY(), curve.get()));
}

// A grid of colours in Format_RGB32: blue, green, red and an unused byte.
std::vector<uchar> rgbGrid()
{
    const auto level = [](int step) {
        return static_cast<uchar>(std::min(255, step * 256 / (gridSteps - 1)));
    };
    std::vector<uchar> grid;
    for (int b = 0; b < gridSteps; ++b)
        for (int g = 0; g < gridSteps; ++g)
            for (int r = 0; r < gridSteps; ++r)
                grid.insert(grid.end(), {level(b), level(g), level(r), 0xFF});
    return grid;
}

// Whether the conversion leaves every sample as decoded, within rounding.
bool changesNothing(cmsHTRANSFORM transform, PixelLayout layout)
{
    // Grey: one byte a pixel. RGB: blue, green, red and an unused byte.
    const std::size_t inputBytes = layout == PixelLayout::Grey ? 1 : 4;
    std::vector<uchar> input;
    if (layout == PixelLayout::Grey) {
        for (int grey = 0; grey < 256; ++grey)
            input.push_back(static_cast<uchar>(grey));
    } else {
        input = rgbGrid();
    }
    const std::size_t count = input.size() / inputBytes;
    std::vector<uchar> output(count * 4);
    cmsDoTransform(transform, input.data(), output.data(), static_cast<cmsUInt32Number>(count));
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
            const int before = input[i * inputBytes + (inputBytes == 1 ? 0 : channel)];
            if (std::abs(output[i * 4 + channel] - before) > roundingSlack)
                return false;
        }
    }
    return true;
}

// Whether the quick conversion gives littlecms's own bytes on a grid of
// colours: for a pair that littlecms converts otherwise (a matrix-shaper
// profile that carries tables too, which littlecms prefers), it does not.
bool givesSameColours(const MatrixShaper& shaper, cmsHTRANSFORM transform)
{
    const std::vector<uchar> grid = rgbGrid();
    std::vector<uchar> quick = grid;
    shaper.apply(quick.data(), static_cast<int>(quick.size() / 4));
    std::vector<uchar> wanted(grid.size());
    cmsDoTransform(transform, grid.data(), wanted.data(),
                   static_cast<cmsUInt32Number>(grid.size() / 4));
    for (std::size_t i = 0; i < grid.size(); ++i) {
        if (i % 4 != 3 && quick[i] != wanted[i])
            return false;
    }
    return true;
}

} // namespace

struct ColourTransform::Engine
{
    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine()
    {
        if (transform != nullptr)
            cmsDeleteTransform(transform);
        if (context != nullptr)
            cmsDeleteContext(context);
    }

    cmsContext context = nullptr;
    cmsHTRANSFORM transform = nullptr;
    // The layout converted: RGB for a grey picture whose profile is an RGB
    // one, its greys taken as equal red, green and blue.
    PixelLayout layout = PixelLayout::Rgb;
    bool greyAsRgb = false;
    // The same conversion, quicker, where the two profiles allow it.
    std::unique_ptr<MatrixShaper> quick;
    // A grey picture's conversion, each of the 256 greys converted exactly
    // once: littlecms's own quick conversion of greys interpolates between
    // every eighth, which darkens the darkest of a linear profile.
    std::array<QRgb, 256> greys{};
};

ColourTransform::ColourTransform(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}

ColourTransform::~ColourTransform() = default;

QImage ColourTransform::apply(QImage picture) const
{
    if (engine_->greyAsRgb)
        picture = picture.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<cmsUInt32Number>(picture.width());
    if (engine_->quick) {
        for (int y = 0; y < picture.height(); ++y)
            engine_->quick->apply(picture.scanLine(y), picture.width());
        return picture;
    }
    if (engine_->layout == PixelLayout::Rgb) {
        for (int y = 0; y < picture.height(); ++y) {
            uchar* line = picture.scanLine(y);
            cmsDoTransform(engine_->transform, line, line, width);
        }
        return picture;
    }
    QImage converted(picture.size(), QImage::Format_RGB32);
    if (converted.isNull())
        return {};
    if (engine_->layout == PixelLayout::Grey) {
        for (int y = 0; y < picture.height(); ++y) {
            const uchar* grey = picture.constScanLine(y);
            auto* out = reinterpret_cast<QRgb*>(converted.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                out[x] = engine_->greys[grey[x]];
        }
        return converted;
    }
    // The unused byte of each converted pixel is left as it is found.
    converted.fill(0xFFFFFFFFU);
    for (int y = 0; y < picture.height(); ++y)
        cmsDoTransform(engine_->transform, picture.constScanLine(y), converted.scanLine(y), width);
    return converted;
}

struct ColourTransforms::Slot
{
    std::once_flag made;
    std::shared_ptr<const ColourTransform> transform;
};

ColourTransforms::~ColourTransforms() = default;

namespace {

std::shared_ptr<const ColourTransform>
makeTransform(const QByteArray& photoProfile, PixelLayout layout, const QByteArray& screenProfile)
{
    auto engine = std::make_unique<ColourTransform::Engine>();
    // A context of its own: littlecms's global one is not to be shared
    // between threads.
    engine->context = cmsCreateContext(nullptr, nullptr);
    if (engine->context == nullptr)
        return nullptr;
    cmsContext context = engine->context;
    // A grey photo with an RGB profile, as browsers show it: its greys as
    // equal red, green and blue in that profile.
    engine->greyAsRgb = layout == PixelLayout::Grey &&
                        !openProfile(context, photoProfile, cmsSigGrayData) &&
                        openProfile(context, photoProfile, cmsSigRgbData);
    if (engine->greyAsRgb)
        layout = PixelLayout::Rgb;
    engine->layout = layout;

    std::vector<Profile> sources;
    sources.push_back(openProfile(context, photoProfile, spaceOf(layout)));
    sources.push_back(standardProfile(context, layout));
    std::vector<Profile> screens;
    screens.push_back(openProfile(context, screenProfile, cmsSigRgbData));
    screens.push_back(Profile(cmsCreate_sRGBProfileTHR(context)));
    // No cache of the last pixel: the conversion is shared between threads.
    // The unused fourth byte of an RGB picture, converted in place, stays as
    // it is.
    const cmsUInt32Number flags =
        cmsFLAGS_NOCACHE | (layout == PixelLayout::Grey ? cmsFLAGS_NOOPTIMIZE : 0);
    // As the browsers show a photo: by its profile's perceptual table, the
    // one they take (a printer's or a scanner's profile may write a rendering
    // of its own there, apart from the colorimetric one), into the screen
    // colorimetrically, with no black point scaled. A matrix profile converts
    // one way at any intent.
    std::array<cmsUInt32Number, 2> intents{INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC};
    std::array<cmsBool, 2> blackPointScaled{FALSE, FALSE};
    std::array<cmsFloat64Number, 2> adaptation{1, 1};
    // The photo's profile, else sRGB; into the screen's, else sRGB.
    const Profile* from = nullptr;
    const Profile* into = nullptr;
    for (const Profile& screen : screens) {
        for (const Profile& source : sources) {
            if (!source || !screen || engine->transform != nullptr)
                continue;
            std::array<cmsHPROFILE, 2> chain{source.get(), screen.get()};
            engine->transform = cmsCreateExtendedTransform(
                context, 2, chain.data(), blackPointScaled.data(), intents.data(),
                adaptation.data(), nullptr, 0, formatOf(layout), TYPE_BGRA_8, flags);
            from = &source;
            into = &screen;
        }
    }
    if (engine->transform == nullptr)
        return nullptr;
    if (layout != PixelLayout::InvertedCmyk && changesNothing(engine->transform, layout))
        return nullptr;
    if (layout == PixelLayout::Grey) {
        std::array<uchar, 256> greys{};
        std::array<uchar, 256 * 4> converted{};
        for (std::size_t grey = 0; grey < greys.size(); ++grey)
            greys[grey] = static_cast<uchar>(grey);
        cmsDoTransform(engine->transform, greys.data(), converted.data(), greys.size());
        for (std::size_t grey = 0; grey < greys.size(); ++grey) {
            const uchar* bgr = converted.data() + grey * 4;
            engine->greys[grey] = qRgb(bgr[2], bgr[1], bgr[0]);
        }
    }
    if (layout == PixelLayout::Rgb) {
        engine->quick = MatrixShaper::between(from->get(), into->get());
        if (engine->quick && !givesSameColours(*engine->quick, engine->transform))
            engine->quick.reset();
    }
    return std::make_shared<const ColourTransform>(std::move(engine));
}

} // namespace

std::shared_ptr<const ColourTransform> ColourTransforms::find(const QByteArray& photoProfile,
                                                              PixelLayout layout,
                                                              const QByteArray& screenProfile)
{
    // The usual photo on the usual screen: nothing to make.
    if (photoProfile.isEmpty() && screenProfile.isEmpty() && layout != PixelLayout::InvertedCmyk)
        return nullptr;
    std::shared_ptr<Slot> slot;
    {
        const std::lock_guard lock(mutex_);
        const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
            return e.layout == layout && e.photo == photoProfile && e.screen == screenProfile;
        });
        if (found != entries_.end()) {
            entries_.splice(entries_.begin(), entries_, found);
        } else {
            entries_.push_front({photoProfile, layout, screenProfile, std::make_shared<Slot>()});
            if (entries_.size() > maxTransforms)
                entries_.pop_back();
        }
        slot = entries_.front().slot;
    }
    // Made outside the lock: the other decodes go on meanwhile; those that
    // need the same one wait for it.
    std::call_once(slot->made,
                   [&] { slot->transform = makeTransform(photoProfile, layout, screenProfile); });
    return slot->transform;
}

} // namespace photo
