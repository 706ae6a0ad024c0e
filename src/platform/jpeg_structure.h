#pragma once

// What a JPEG file's markers tell before it is decoded: its size, how its
// picture is coded, its EXIF orientation and thumbnail, and whether the file
// holds the whole picture. Read in slices, so that no file, however large,
// takes more than a few hundred kilobytes of memory here. Not part of the
// platform's interface: picture.cpp uses it.

#include <QByteArray>
#include <QFile>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

namespace platform::jpeg {

// Reads an open file from its current position in slices, and stops early
// when asked to.
class SliceReader
{
public:
    SliceReader(QFile& file, const std::stop_token& stop);

    // The next byte, or -1 at the end of the file, on a read error or once
    // stopped.
    int next();
    // Reads `count` bytes into `to`; false when the file ends before.
    bool read(uchar* to, qint64 count);
    // Passes over `count` bytes; false when the file ends before.
    bool skip(qint64 count);
    enum class Search
    {
        Found,  // the next byte is the 0xFF
        TooFar, // more than the limit before it
        End,    // the file ended before it (or the reading was stopped)
    };
    // Passes over the bytes before the next 0xFF, at most `limit` of them.
    Search skipToMarkerByte(qint64 limit);
    // How many bytes were passed from the start.
    qint64 position() const { return sliceStart_ + static_cast<qint64>(at_); }

private:
    bool refill();

    QFile& file_;
    const std::stop_token& stop_;
    std::vector<uchar> slice_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    qint64 sliceStart_ = 0;
    bool failed_ = false;
};

// How a JPEG file ends, as its markers tell.
enum class End
{
    Complete,    // at its end-of-image marker
    InFinalScan, // inside the data of the scan that completes the picture,
                 // without an end marker: whether that data is whole, only
                 // the decoder can tell
    Short,       // anywhere else: no JPEG, cut before its picture is, or
                 // more bytes than any picture of its size could need
};

struct Layout
{
    int width = 0;
    int height = 0;
    bool progressive = false;
    // Whether the decoder must hold the coefficients of the whole picture:
    // a progressive file, or one whose components come in scans of their own.
    bool wholePictureBuffer = false;
    // The bytes that buffer takes, two a coefficient.
    qint64 coefficientBytes = 0;
    int orientation = 1;  // EXIF's 1..8; 1 where it says nothing
    QByteArray thumbnail; // the EXIF thumbnail's JPEG, where there is one
    End end = End::Short;

    qint64 pixels() const { return qint64{width} * height; }
};

// Reads the file's markers from its start to its end marker. As soon as the
// markers before the first scan are read, `headerRead` is given what they
// tell (the frame, the EXIF orientation and thumbnail); when it answers
// false, the reading ends there. A file that is no JPEG, or whose markers
// run beyond any camera's, gives a Layout whose width is 0 and whose end is
// Short, and `headerRead` is not called.
Layout readLayout(SliceReader& bytes, const std::function<bool(const Layout&)>& headerRead);

// EXIF's orientation and thumbnail from an APP1 segment's payload, where it
// holds EXIF.
void readExif(const uchar* payload, qint64 length, Layout& layout);

} // namespace platform::jpeg
