#include "jpeg_structure.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace platform::jpeg {

namespace {

constexpr std::size_t sliceBytes = 256 * 1024;

// The decoder passes over any bytes between two segments; cameras and editors
// write none. A file with more is not taken for a photo: the way a disk image
// or a video under a .jpg name would otherwise be read to its end.
constexpr qint64 maxBytesBetweenSegments = 1 << 20;

// Everything before the picture: EXIF, colour profiles, XMP with its
// extensions. Photo editors write a few megabytes at most.
constexpr qint64 maxHeaderBytes = 64 << 20;

// A scan's coded data never take more than a few bytes for each sample it
// codes (at the worst, every coefficient of every block at its longest code,
// every 0xFF stuffed). More belongs to a file that is no picture of its size.
constexpr qint64 maxScanBytesPerSample = 4;
constexpr qint64 scanSlack = 1 << 20;

bool isFrameMarker(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool isRestartMarker(int marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// Which part of the picture the scans so far have carried. A sequential
// frame is whole once every component has had its scan; a progressive one
// once every coefficient of every component is refined to its last bit.
class ScanCoverage
{
public:
    // The frame header's payload (after the length). False for a frame that
    // the check below cannot judge.
    bool startFrame(int marker, const uchar* payload, qint64 length)
    {
        // Huffman-coded frames only: baseline, extended and progressive.
        if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2)
            return false;
        progressive_ = marker == 0xC2;
        if (length < 6)
            return false;
        const int count = payload[5];
        if (count == 0 || length < 6 + 3 * qint64{count})
            return false;
        components_.clear();
        for (int i = 0; i < count; ++i) {
            Component component{payload[6 + 3 * i], {}};
            component.lowestBit.fill(unreached);
            components_.push_back(component);
        }
        return true;
    }

    // A scan header's payload (after the length).
    bool addScan(const uchar* payload, qint64 length)
    {
        if (components_.empty() || length < 1)
            return false;
        const int count = payload[0];
        if (length < 1 + 2 * qint64{count} + 3)
            return false;
        const int first = payload[1 + 2 * count];
        const int last = payload[2 + 2 * count];
        const int bit = payload[3 + 2 * count] & 0x0F;
        if (!progressive_) {
            // Every coefficient of the scan's components, to the last bit.
            if (first != 0 || last != 63 || bit != 0)
                return false;
        } else if (first > last || last > 63) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const uchar id = payload[1 + 2 * i];
            const auto scanned =
                std::find_if(components_.begin(), components_.end(),
                             [id](const Component& component) { return component.id == id; });
            if (scanned == components_.end())
                return false;
            for (int k = first; k <= last; ++k)
                scanned->lowestBit[static_cast<std::size_t>(k)] = bit;
        }
        return true;
    }

    bool isWhole() const
    {
        return !components_.empty() &&
               std::all_of(components_.begin(), components_.end(), [](const Component& c) {
                   return std::all_of(c.lowestBit.begin(), c.lowestBit.end(),
                                      [](int bit) { return bit == 0; });
               });
    }

private:
    static constexpr int unreached = 16;
    struct Component
    {
        uchar id;
        std::array<int, 64> lowestBit; // of each coefficient, so far
    };
    bool progressive_ = false;
    std::vector<Component> components_;
};

// The frame header's size, components and what the coefficients of the
// whole picture take, as the decoder lays them out: each component's blocks,
// rounded up to whole groups of its sampling factors.
bool readFrame(const uchar* payload, qint64 length, Layout& layout, int& components)
{
    if (length < 6)
        return false;
    layout.height = (payload[1] << 8) | payload[2];
    layout.width = (payload[3] << 8) | payload[4];
    const int count = payload[5];
    if (layout.width == 0 || layout.height == 0 || count == 0 || length < 6 + 3 * qint64{count})
        return false;
    int maxH = 1;
    int maxV = 1;
    for (int i = 0; i < count; ++i) {
        maxH = std::max(maxH, payload[7 + 3 * i] >> 4);
        maxV = std::max(maxV, payload[7 + 3 * i] & 0x0F);
    }
    const auto roundUp = [](qint64 value, qint64 step) { return (value + step - 1) / step * step; };
    layout.coefficientBytes = 0;
    for (int i = 0; i < count; ++i) {
        const int h = std::max(1, payload[7 + 3 * i] >> 4);
        const int v = std::max(1, payload[7 + 3 * i] & 0x0F);
        const qint64 across = (qint64{layout.width} * h + 8 * maxH - 1) / (8 * maxH);
        const qint64 down = (qint64{layout.height} * v + 8 * maxV - 1) / (8 * maxV);
        layout.coefficientBytes += roundUp(across, h) * roundUp(down, v) * 64 * 2;
    }
    components = count;
    return true;
}

} // namespace

SliceReader::SliceReader(QFile& file, const std::stop_token& stop)
    : file_(file), stop_(stop), slice_(sliceBytes)
{}

bool SliceReader::refill()
{
    if (failed_ || stop_.stop_requested()) {
        failed_ = true;
        return false;
    }
    sliceStart_ += static_cast<qint64>(end_);
    at_ = 0;
    end_ = 0;
    const qint64 got =
        file_.read(reinterpret_cast<char*>(slice_.data()), static_cast<qint64>(slice_.size()));
    if (got <= 0) {
        failed_ = true;
        return false;
    }
    end_ = static_cast<std::size_t>(got);
    return true;
}

int SliceReader::next()
{
    if (at_ == end_ && !refill())
        return -1;
    return slice_[at_++];
}

bool SliceReader::read(uchar* to, qint64 count)
{
    while (count > 0) {
        if (at_ == end_ && !refill())
            return false;
        const auto taken =
            static_cast<std::size_t>(std::min<qint64>(count, static_cast<qint64>(end_ - at_)));
        std::memcpy(to, slice_.data() + at_, taken);
        at_ += taken;
        to += taken;
        count -= static_cast<qint64>(taken);
    }
    return true;
}

bool SliceReader::skip(qint64 count)
{
    const auto inSlice = static_cast<qint64>(end_ - at_);
    if (count <= inSlice) {
        at_ += static_cast<std::size_t>(count);
        return true;
    }
    const qint64 target = position() + count;
    if (failed_ || stop_.stop_requested() || target > file_.size() || !file_.seek(target)) {
        failed_ = true;
        return false;
    }
    sliceStart_ = target;
    at_ = 0;
    end_ = 0;
    return true;
}

SliceReader::Search SliceReader::skipToMarkerByte(qint64 limit)
{
    qint64 passed = 0;
    for (;;) {
        if (at_ == end_ && !refill())
            return Search::End;
        const uchar* from = slice_.data() + at_;
        const auto* found = static_cast<const uchar*>(std::memchr(from, 0xFF, end_ - at_));
        const std::size_t span = found ? static_cast<std::size_t>(found - from) : end_ - at_;
        passed += static_cast<qint64>(span);
        at_ += span;
        if (passed > limit)
            return Search::TooFar;
        if (found)
            return Search::Found;
    }
}

namespace {

// Reads a little- or big-endian TIFF structure within its bounds.
class TiffReader
{
public:
    TiffReader(const uchar* data, qint64 size) : data_(data), size_(size) {}

    bool readByteOrder()
    {
        if (size_ < 8)
            return false;
        if (data_[0] == 'I' && data_[1] == 'I')
            little_ = true;
        else if (data_[0] == 'M' && data_[1] == 'M')
            little_ = false;
        else
            return false;
        return u16(2) == 42;
    }

    std::optional<quint32> u16(qint64 at) const
    {
        if (at < 0 || at + 2 > size_)
            return std::nullopt;
        const quint32 a = data_[at];
        const quint32 b = data_[at + 1];
        return little_ ? (b << 8) | a : (a << 8) | b;
    }

    std::optional<quint32> u32(qint64 at) const
    {
        const auto high = u16(little_ ? at + 2 : at);
        const auto low = u16(little_ ? at : at + 2);
        if (!high || !low)
            return std::nullopt;
        return (*high << 16) | *low;
    }

    // The value of a SHORT or LONG entry that holds one value.
    std::optional<quint32> value(qint64 entry) const
    {
        const auto type = u16(entry + 2);
        if (type == 3u)
            return u16(entry + 8);
        if (type == 4u)
            return u32(entry + 8);
        return std::nullopt;
    }

    // Calls `visit(tag, entry)` for each entry of the IFD at `ifd`; gives the
    // offset of the next IFD, 0 for none.
    template <typename Visit> quint32 readIfd(qint64 ifd, Visit visit) const
    {
        const auto count = u16(ifd);
        if (!count || ifd + 2 + 12 * qint64{*count} + 4 > size_)
            return 0;
        for (quint32 i = 0; i < *count; ++i) {
            const qint64 entry = ifd + 2 + 12 * qint64{i};
            visit(*u16(entry), entry);
        }
        return u32(ifd + 2 + 12 * qint64{*count}).value_or(0);
    }

    const uchar* data() const { return data_; }
    qint64 size() const { return size_; }

private:
    const uchar* data_;
    qint64 size_;
    bool little_ = false;
};

} // namespace

void readExif(const uchar* payload, qint64 length, Layout& layout)
{
    constexpr char exifName[] = "Exif\0";
    if (length < 6 || std::memcmp(payload, exifName, 6) != 0)
        return;
    TiffReader tiff(payload + 6, length - 6);
    if (!tiff.readByteOrder())
        return;
    const quint32 firstIfd = tiff.u32(4).value_or(0);
    if (firstIfd == 0)
        return;
    const quint32 secondIfd = tiff.readIfd(firstIfd, [&](quint32 tag, qint64 entry) {
        if (tag != 0x0112)
            return;
        const auto orientation = tiff.value(entry);
        if (orientation && *orientation >= 1 && *orientation <= 8)
            layout.orientation = static_cast<int>(*orientation);
    });
    // The thumbnail's own IFD follows the picture's; a chain that loops
    // back would only name the first again.
    if (secondIfd == 0 || secondIfd == firstIfd)
        return;
    std::optional<quint32> offset;
    std::optional<quint32> size;
    tiff.readIfd(secondIfd, [&](quint32 tag, qint64 entry) {
        if (tag == 0x0201)
            offset = tiff.value(entry);
        else if (tag == 0x0202)
            size = tiff.value(entry);
    });
    if (!offset || !size || *size < 4 || qint64{*offset} + *size > tiff.size())
        return;
    const uchar* thumbnail = tiff.data() + *offset;
    if (thumbnail[0] == 0xFF && thumbnail[1] == 0xD8)
        layout.thumbnail =
            QByteArray(reinterpret_cast<const char*>(thumbnail), static_cast<qsizetype>(*size));
}

Layout readLayout(SliceReader& bytes, const std::function<bool(const Layout&)>& headerRead)
{
    Layout layout;
    const auto refuse = [&layout] {
        layout.end = End::Short;
        return layout;
    };
    if (bytes.next() != 0xFF || bytes.next() != 0xD8)
        return refuse();

    ScanCoverage coverage;
    bool judged = true; // every frame and scan so far could be followed
    bool scanning = false;
    bool exifRead = false;
    int frameComponents = 0;
    qint64 scanBudget = scanSlack;
    qint64 scanStart = 0;
    std::vector<uchar> payload;
    int marker = -1; // one that the scan's data ended at
    for (;;) {
        if (marker < 0) {
            if (bytes.skipToMarkerByte(maxBytesBetweenSegments) != SliceReader::Search::Found)
                return refuse();
            // Fill bytes before a marker are allowed.
            do
                marker = bytes.next();
            while (marker == 0xFF);
            if (marker < 0)
                return refuse();
        }
        const int current = marker;
        marker = -1;
        if (current == 0xD9) {
            if (!scanning)
                return refuse();
            layout.end = End::Complete;
            return layout;
        }
        if (current == 0x00 || current == 0x01 || isRestartMarker(current))
            continue;
        if (!scanning && bytes.position() > maxHeaderBytes)
            return refuse();
        const int high = bytes.next();
        const int low = bytes.next();
        if (high < 0 || low < 0)
            return refuse();
        const qint64 length = (qint64{high} << 8 | low) - 2;
        if (length < 0)
            return refuse();
        const bool wanted = isFrameMarker(current) || current == 0xDA || current == 0xE1;
        if (!wanted) {
            if (!bytes.skip(length))
                return refuse();
            continue;
        }
        payload.resize(static_cast<std::size_t>(length));
        if (!bytes.read(payload.data(), length))
            return refuse();

        if (current == 0xE1) {
            // XMP, extended XMP and further EXIF blocks tell the show nothing.
            if (!exifRead && !scanning) {
                Layout exif;
                readExif(payload.data(), length, exif);
                if (exif.orientation != 1 || !exif.thumbnail.isEmpty()) {
                    layout.orientation = exif.orientation;
                    layout.thumbnail = exif.thumbnail;
                    exifRead = true;
                }
            }
            continue;
        }
        if (isFrameMarker(current)) {
            if (layout.width != 0)
                continue; // a second frame is no picture the decoder shows
            layout.progressive =
                current == 0xC2 || current == 0xC6 || current == 0xCA || current == 0xCE;
            if (!readFrame(payload.data(), length, layout, frameComponents))
                return refuse();
            judged = judged && coverage.startFrame(current, payload.data(), length);
            continue;
        }

        // A scan.
        if (layout.width == 0 || length < 1)
            return refuse();
        const int scanComponents = payload[0];
        if (!scanning) {
            layout.wholePictureBuffer = layout.progressive || scanComponents < frameComponents;
            if (!headerRead(layout))
                return layout;
            scanning = true;
            scanStart = bytes.position();
        }
        judged = judged && coverage.addScan(payload.data(), length);
        scanBudget += layout.pixels() * std::max(1, scanComponents) * maxScanBytesPerSample;
        // Coded data run to the next marker: an 0xFF that is neither a
        // stuffed zero nor a restart marker.
        for (;;) {
            const qint64 left = scanBudget - (bytes.position() - scanStart);
            const auto search = bytes.skipToMarkerByte(left);
            if (search == SliceReader::Search::TooFar)
                return refuse();
            int next = -1;
            if (search == SliceReader::Search::Found) {
                bytes.next(); // the 0xFF
                next = bytes.next();
            }
            while (next == 0xFF)
                next = bytes.next();
            if (next < 0) {
                layout.end = judged && coverage.isWhole() ? End::InFinalScan : End::Short;
                return layout;
            }
            if (next != 0x00 && !isRestartMarker(next)) {
                marker = next;
                break;
            }
        }
    }
}

} // namespace platform::jpeg
