/*
 * Makes JPEG files in memory through libjpeg. Both encoders build a MemoryCompressor, change its
 * public info before compression starts, supply the data and take a copy of the bytes from
 * finish(). One feeds rows of samples; the other skips the transform and hands over finished
 * coefficients.
 */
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

// libjpeg's compressor into memory, for a picture of the size and colour
// space given, with libjpeg's defaults set.
class MemoryCompressor
{
public:
    MemoryCompressor(int width, int height, int components)
    {
        // The error handler goes in first, since jpeg_create_compress may already report through
        // it. The standard one ends the process on an error, so no failure comes back to the
        // caller.
        info.err = jpeg_std_error(&errors_);
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, &out_, &size_);
        info.image_width = static_cast<JDIMENSION>(width);
        info.image_height = static_cast<JDIMENSION>(height);
        info.input_components = components;
        // Needed before jpeg_set_defaults, which picks the file's colour space from it.
        info.in_color_space = colourSpaceOf(components);
        jpeg_set_defaults(&info);
    }
    ~MemoryCompressor()
    {
        jpeg_destroy_compress(&info);
        // jpeg_mem_dest's buffer is the caller's to free; jpeg_destroy_compress leaves it alone.
        std::free(out_);
    }
    MemoryCompressor(const MemoryCompressor&) = delete;
    MemoryCompressor& operator=(const MemoryCompressor&) = delete;

    // The file, once everything is written.
    QByteArray finish()
    {
        jpeg_finish_compress(&info);
        return QByteArray(reinterpret_cast<const char*>(out_), static_cast<qsizetype>(size_));
    }

    jpeg_compress_struct info{};

private:
    jpeg_error_mgr errors_{};
    unsigned char* out_ = nullptr;
    unsigned long size_ = 0;
};

} // namespace

QByteArray libjpegEncode(Samples samples, int quality, LibjpegLayout layout)
{
    MemoryCompressor compressor(samples.width, samples.height, samples.components);
    jpeg_compress_struct& info = compressor.info;
    if (layout == LibjpegLayout::Ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    jpeg_set_quality(&info, quality, TRUE);
    // This script needs three components, and info keeps only a pointer to it, so it has to
    // outlive finish().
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
        // The samples must fill width * height * components bytes: with 5 pixels of 3 components a
        // row is 15 bytes, and scanline 2 starts at 30. jpeg_write_scanlines advances
        // next_scanline.
        JSAMPROW row = samples.values.data() + info.next_scanline * rowSize;
        jpeg_write_scanlines(&info, &row, 1);
    }
    return compressor.finish();
}

QByteArray longestCodedGrey(int size)
{
    MemoryCompressor compressor(size, size, 1);
    jpeg_compress_struct& info = compressor.info;
    std::array<unsigned int, DCTSIZE2> ones{};
    ones.fill(1);
    jpeg_add_quant_table(&info, 0, ones.data(), 100, TRUE);
    // Otherwise libjpeg would work out its own Huffman tables and replace the one set below.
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
    // The array gets its memory here, so it is requested before and filled after; libjpeg reads
    // the coefficients only in finish().
    jpeg_write_coefficients(&info, coefficients);
    for (JDIMENSION row = 0; row < blocks; ++row) {
        JBLOCKARRAY blockRow = (*info.mem->access_virt_barray)(
            reinterpret_cast<j_common_ptr>(&info), coefficients[0], row, 1, TRUE);
        for (JDIMENSION b = 0; b < blocks; ++b) {
            blockRow[0][b][0] = 0;
            // 1023 is the greatest value of 10 bits, so each of the 63 coefficients takes 16 + 10
            // = 26 bits, 1638 a block, and no end-of-block code cuts it short.
            for (int k = 1; k < DCTSIZE2; ++k)
                blockRow[0][b][k] = 1023;
        }
    }
    return compressor.finish();
}
