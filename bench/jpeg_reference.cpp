/*
 * Decodes a JPEG with plain libjpeg calls, in the order the library demands, as a yardstick for
 * the window's own speed.
 */
#include "jpeg_reference.h"

#include <QFile>
#include <cstdio> // jpeglib.h needs FILE
// after cstdio
#include <jpeglib.h>

namespace bench {

std::vector<unsigned char> libjpegEighth(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    jpeg_decompress_struct info = {};
    jpeg_error_mgr errors = {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    // The library reads from `bytes` without copying it, so the array has to live until decoding
    // ends.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // The scale counts only if set after the header is read and before decompression starts.
    // 6000x4000 becomes 750x500.
    info.scale_num = 1;
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t{info.output_width} * info.output_components;
    std::vector<unsigned char> pixels(stride * info.output_height);
    // jpeg_read_scanlines advances output_scanline, which ends the loop.
    while (info.output_scanline < info.output_height) {
        unsigned char* row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

} // namespace bench
