#pragma once

#include <QByteArray>
#include <QImage>
#include <list>
#include <memory>
#include <mutex>

namespace photo {

// The largest colour profile taken from a photo; a larger one is taken as
// none. Cameras and editors write a few kilobytes, print profiles a few
// hundred.
inline constexpr qsizetype maxProfileBytes = qsizetype{4} << 20;

// How a decoded picture holds its colours.
enum class PixelLayout
{
    Rgb,          // Format_RGB32
    Grey,         // Format_Grayscale8
    InvertedCmyk, // a Format_RGB32 picture whose bytes are C, M, Y, K inverted, as Adobe's are
};

// One conversion from a photo's colour profile into the screen's, for one
// layout, made as browsers make it: the photo's perceptual table where its
// profile has tables, into the screen colorimetrically.
// Used by several decodes at once.
class ColourTransform
{
public:
    struct Engine; // littlecms's state, kept out of this header
    explicit ColourTransform(std::unique_ptr<Engine> engine);
    ColourTransform(const ColourTransform&) = delete;
    ColourTransform& operator=(const ColourTransform&) = delete;
    ~ColourTransform();

    // The picture in the screen's colours, as Format_RGB32.
    QImage apply(QImage picture) const;

private:
    std::unique_ptr<Engine> engine_;
};

// The conversions made so far, one for each pair of profiles and layout,
// made once and reused: a camera's photos share one profile. Used by
// several decodes at once.
class ColourTransforms
{
public:
    ColourTransforms() = default;
    ColourTransforms(const ColourTransforms&) = delete;
    ColourTransforms& operator=(const ColourTransforms&) = delete;
    ~ColourTransforms();

    // The conversion of a picture in `photoProfile` (ICC bytes; none or one
    // that cannot be used: sRGB, as browsers take it) into `screenProfile`
    // (none or one that cannot be used: sRGB). Nothing when the picture is
    // to be shown as decoded: both are the same colours, or a CMYK photo
    // has no profile that can be used.
    std::shared_ptr<const ColourTransform> find(const QByteArray& photoProfile, PixelLayout layout,
                                                const QByteArray& screenProfile);

private:
    struct Slot;
    struct Entry
    {
        QByteArray photo;
        PixelLayout layout;
        QByteArray screen;
        std::shared_ptr<Slot> slot;
    };

    std::mutex mutex_;
    std::list<Entry> entries_; // the last used first
};

} // namespace photo
