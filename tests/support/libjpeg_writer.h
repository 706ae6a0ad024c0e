#pragma once

// JPEG files that libjpeg writes, in the layouts and colour spaces that Qt's
// writer does not: CMYK, YCCK, a scan per component, restart markers,
// arithmetic coding.

#include <QByteArray>
#include <vector>

// A picture's samples row after row, `components` to a pixel: one for grey,
// three for RGB, four for CMYK (as Adobe's programs write it, inverted).
struct Samples
{
    int width = 0;
    int height = 0;
    int components = 3;
    std::vector<unsigned char> values;
};

enum class LibjpegLayout
{
    Sequential,       // libjpeg's defaults
    Ycck,             // four components stored as YCCK
    ScanPerComponent, // sequential, one scan for each of Y, Cb and Cr
    RestartEveryRow,  // sequential, a restart marker after each row of blocks
    Arithmetic,       // arithmetic-coded
};

QByteArray libjpegEncode(Samples samples, int quality,
                         LibjpegLayout layout = LibjpegLayout::Sequential);

// A grey picture of `size` x `size` whose coded data are as long as a
// baseline scan's can be: every coefficient at its greatest value, under a
// Huffman code of 16 bits.
QByteArray longestCodedGrey(int size);
