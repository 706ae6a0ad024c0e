#pragma once

#include "colour_transform.h"
#include "platform/file_stamp.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>

namespace photo {

// The largest pictures shown. A file whose header claims more is refused
// before anything large is allocated. A sequential picture is decoded a few
// rows at a time, in little memory whatever its size; a progressive one (or
// one whose colours come in scans of their own) holds the coefficients of
// the whole picture, two bytes a coefficient: 100 megapixels take 300 MB in
// a phone's usual colour sampling, 600 MB in full colour.
inline constexpr qint64 maxSequentialPixels = 200'000'000;
inline constexpr qint64 maxProgressivePixels = 100'000'000;
// What the decoder may allocate for one picture, the coefficients included;
// a picture that needs more cannot be shown.
inline constexpr qint64 maxDecodeBytes = qint64{640} << 20;

// The memory that the decodes running at the same time may take together. A
// decode that needs a large buffer waits until the others leave room for it;
// one decode alone always goes ahead.
class DecodeMemory
{
public:
    explicit DecodeMemory(qint64 budget = maxDecodeBytes) : budget_(budget) {}
    DecodeMemory(const DecodeMemory&) = delete;
    DecodeMemory& operator=(const DecodeMemory&) = delete;

    // Holds its share of the budget until it is destroyed.
    class Reservation
    {
    public:
        Reservation(DecodeMemory& memory, qint64 bytes) : memory_(&memory), bytes_(bytes) {}
        Reservation(Reservation&& other) noexcept
            : memory_(std::exchange(other.memory_, nullptr)), bytes_(other.bytes_)
        {}
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        Reservation& operator=(Reservation&&) = delete;
        ~Reservation();

    private:
        DecodeMemory* memory_;
        qint64 bytes_;
    };

    // Waits until `bytes` fit beside what the other decodes hold; nothing
    // when a stop is requested meanwhile.
    std::optional<Reservation> reserve(qint64 bytes, const std::stop_token& stop);

private:
    void release(qint64 bytes);

    const qint64 budget_;
    std::mutex mutex_;
    std::condition_variable released_;
    qint64 held_ = 0;
};

// What a load may be given besides its file and its box.
struct PictureLoadOptions
{
    // A requested stop ends the load within a few milliseconds of decoder
    // work, without a picture.
    std::stop_token stop;
    // Given the photo's EXIF thumbnail, turned and stretched like the
    // picture, as soon as the file's header is read; long before the
    // picture itself when the photo is large. Called on the loading thread.
    std::function<void(const QImage&)> thumbnailReady;
    // Shared with the decodes that run beside this one; none: no sharing.
    DecodeMemory* memory = nullptr;
    // The colour profile of the screen the picture is shown on (ICC bytes);
    // none: sRGB.
    QByteArray screenProfile;
    // The colour conversions, shared with the other decodes; none: made for
    // this load alone.
    ColourTransforms* colours = nullptr;
};

// A picture as loadPicture gives it, and the stamp of the file it was read
// from, taken from the open file before its first byte was read: a file that
// changes after that has another stamp.
struct StampedPicture
{
    QImage picture;
    std::optional<platform::FileStamp> stamp; // nothing when the file could not be opened
    bool stopped = false;                     // the load was stopped before its end
};

// Loads the picture of a JPEG file for a box of `box` pixels (device pixels,
// for a sharp picture on a dense screen). The picture is decoded at about the
// box size (a camera photo need not be decoded whole), turned as its EXIF
// orientation says, and stretched to exactly `box`. Its colours, and its
// thumbnail's, are converted from the photo's colour profile (sRGB where it
// has none, or one that cannot be used) into the screen's, as browsers show
// the photo; an sRGB photo on an sRGB screen is given as decoded, in
// Format_RGB32 (Format_Grayscale8 for a grey one). Gives a null picture when
// the file cannot be shown: it is missing, empty, no JPEG as the decoder
// judges it, cut short inside its picture (a file that lacks only its end
// marker is shown), larger than the figures above, or claims a size beyond
// what its bytes can hold. The file is read once, in slices: a huge file
// takes no more memory than a small one.
StampedPicture loadStampedPicture(const QString& name, QSize box,
                                  const PictureLoadOptions& options = {});
QImage loadPicture(const QString& name, QSize box);

struct DecodedPicture
{
    QImage picture;
    bool stopped = false;
};

// The same for the JPEG that `device` holds from its current position: its
// `size` bytes are all there is.
DecodedPicture decodePicture(QIODevice& device, qint64 size, QSize box,
                             const PictureLoadOptions& options = {});

} // namespace photo
