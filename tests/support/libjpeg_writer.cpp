/*
 * Encodes raw samples with libjpeg into memory and returns the bytes. The order of calls matters:
 * input format, defaults, the layout's changes to them, then the rows.
 */
#include "libjpeg_writer.h"

#include <array>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <jpeglib.h>
#include <stdexcept>

namespace {

J_COLOR_SPACE colourSpaceOf(int components)
{
    switch (components) {
    case 1:
        return JCS_GRAYSCALE;
    case 3:
        return JCS_RGB;
    case 4:
        return JCS_CMYK;
    default:
        throw std::invalid_argument("no colour space has that many components");
    }
}

} // namespace

QByteArray libjpegEncode(Samples samples, int quality, LibjpegLayout layout)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // With this standard handler, a libjpeg error ends the process instead of returning here.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one itself and sets its address and size by the time
    // compression finishes.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(samples.width);
    info.image_height = static_cast<JDIMENSION>(samples.height);
    info.input_components = samples.components;
    // Must precede jpeg_set_defaults, which chooses the file's colour space from it.
    info.in_color_space = colourSpaceOf(samples.components);
    jpeg_set_defaults(&info);
    if (layout == LibjpegLayout::Ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    jpeg_set_quality(&info, quality, TRUE);
    // Each scan carries one component, with coefficients 0 to 63 at full precision. The array must
    // live until compression ends, as libjpeg keeps a pointer to it.
    const std::array<jpeg_scan_info, 3> scans{
        {{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}}};
    if (layout == LibjpegLayout::ScanPerComponent) {
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    if (layout == LibjpegLayout::RestartEveryRow)
        info.restart_in_rows = 1;
    info.arith_code = layout == LibjpegLayout::Arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    // Rows have no padding: at 5 RGB pixels a row takes 15 bytes, and row 2 starts at byte 30.
    const auto rowSize = static_cast<std::size_t>(samples.width * samples.components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = samples.values.data() + info.next_scanline * rowSize;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Destroying the compressor leaves the output buffer allocated, so it is copied, then freed.
    QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    std::free(out);
    return bytes;
}
