// The show's reading on arbitrary bytes as a photo: the decoder's hooks (the
// slices, the byte limits, the EXIF block kept for the turn and the
// thumbnail, the colour profile joined from its pieces and converted with,
// the end) must never read outside what they are given, and a picture, when
// there is one, is exactly the box.

#include "fuzz_check.h"
#include "photo/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    const QSize box(64, 48);
    photo::PictureLoadOptions options;
    options.thumbnailReady = [&](const QImage& thumbnail) {
        check(thumbnail.size() == box, "a thumbnail of another size than the box");
    };
    const photo::DecodedPicture decoded = photo::decodePicture(file, bytes.size(), box, options);
    check(decoded.picture.isNull() || decoded.picture.size() == box,
          "a picture of another size than the box");
    check(!decoded.stopped, "stopped without a stop");
    return 0;
}
