#include "libjpeg_writer.h"

#include <algorithm>
#include <array>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <iterator>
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
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(samples.width);
    info.image_height = static_cast<JDIMENSION>(samples.height);
    info.input_components = samples.components;
    info.in_color_space = colourSpaceOf(samples.components);
    jpeg_set_defaults(&info);
    if (layout == LibjpegLayout::Ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    jpeg_set_quality(&info, quality, TRUE);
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
    const auto rowSize = static_cast<std::size_t>(samples.width * samples.components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = samples.values.data() + info.next_scanline * rowSize;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    std::free(out);
    return bytes;
}

QByteArray longestCodedGrey(int size)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &out, &length);
    info.image_width = static_cast<JDIMENSION>(size);
    info.image_height = static_cast<JDIMENSION>(size);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    std::array<unsigned int, DCTSIZE2> ones{};
    ones.fill(1);
    jpeg_add_quant_table(&info, 0, ones.data(), 100, TRUE);
    info.optimize_coding = FALSE;
    // One symbol of each code length; the last, 16 bits long, is "no zeros
    // before, a value of 10 bits".
    JHUFF_TBL* table = info.ac_huff_tbl_ptrs[0];
    std::fill(std::begin(table->bits), std::end(table->bits), UINT8{0});
    std::fill(std::begin(table->huffval), std::end(table->huffval), UINT8{0});
    constexpr std::array<UINT8, 15> others{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                           0x08, 0x09, 0x11, 0x12, 0x13, 0x14, 0x15};
    for (int bits = 1; bits <= 16; ++bits)
        table->bits[bits] = 1;
    std::copy(others.begin(), others.end(), table->huffval);
    table->huffval[15] = 0x0A;
    const auto blocks = static_cast<JDIMENSION>(size / DCTSIZE);
    jvirt_barray_ptr coefficients[1] = {(*info.mem->request_virt_barray)(
        reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, FALSE, blocks, blocks, 1)};
    jpeg_write_coefficients(&info, coefficients);
    for (JDIMENSION row = 0; row < blocks; ++row) {
        JBLOCKARRAY blockRow = (*info.mem->access_virt_barray)(
            reinterpret_cast<j_common_ptr>(&info), coefficients[0], row, 1, TRUE);
        for (JDIMENSION b = 0; b < blocks; ++b) {
            blockRow[0][b][0] = 0;
            for (int k = 1; k < DCTSIZE2; ++k)
                blockRow[0][b][k] = 1023;
        }
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray jpeg(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length));
    std::free(out);
    return jpeg;
}
