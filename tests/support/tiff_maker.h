/*
 * Turns a list of blocks into one byte array in either byte order. Callers add IFDs and blobs
 * first and get back an index for each, then use these indexes to attach fields, pointers and
 * links; nothing is encoded until tiff() runs. tiff() first works out where every block will
 * begin, so a pointer or link may name a block added after it. That works only while sizeOf()
 * predicts exactly the bytes that tiff() writes, so a change to one needs the same change in the
 * other.
 */
#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// A TIFF structure of IFDs and blobs, laid out in the order they are added,
// each IFD followed by its values that do not fit in an entry: the body of
// an EXIF segment, an MPF index, or any big- or little-endian numbers.
class TiffMaker
{
public:
    explicit TiffMaker(bool bigEndian) : bigEndian_(bigEndian) {}

    int ifd() { return add({}); }
    // A blob goes out as it is, without padding: after one of odd length the next block begins at
    // an odd offset.
    int blob(const QByteArray& bytes)
    {
        return add({.fields = {}, .bytes = bytes, .isIfd = false});
    }

    void ascii(int ifd, std::uint16_t tag, const QByteArray& text)
    {
        // The closing NUL counts as part of the value: "abc" becomes four units and still fits in
        // its entry. Bytes from 0x80 up may be sign-extended here, but put() keeps only the low
        // eight bits.
        std::vector<std::uint32_t> units(text.begin(), text.end());
        units.push_back(0);
        blocks_[ifd].fields.push_back({tag, 2, std::move(units)});
    }
    void undefined(int ifd, std::uint16_t tag, const QByteArray& bytes)
    {
        blocks_[ifd].fields.push_back(
            {tag, 7, std::vector<std::uint32_t>(bytes.begin(), bytes.end())});
    }
    void bytes(int ifd, std::uint16_t tag, std::vector<std::uint32_t> values)
    {
        blocks_[ifd].fields.push_back({tag, 1, std::move(values)});
    }
    void shorts(int ifd, std::uint16_t tag, std::vector<std::uint32_t> values)
    {
        blocks_[ifd].fields.push_back({tag, 3, std::move(values)});
    }
    void longs(int ifd, std::uint16_t tag, std::vector<std::uint32_t> values)
    {
        blocks_[ifd].fields.push_back({tag, 4, std::move(values)});
    }
    // Numerators and denominators in turn.
    void rationals(int ifd, std::uint16_t tag, std::vector<std::uint32_t> values)
    {
        // The count written is half the number of units, so `values` needs an even length.
        blocks_[ifd].fields.push_back({tag, 5, std::move(values)});
    }
    // A LONG that holds the offset of `block`.
    // As a LONG (type 4), or as a SHORT (type 3).
    void pointer(int ifd, std::uint16_t tag, int block, std::uint16_t type = 4)
    {
        // The single 0 holds the place of the offset, so that count and size are right before
        // tiff() fills it in. A SHORT keeps only the low 16 bits, so its block must begin below
        // 65536.
        blocks_[ifd].fields.push_back({tag, type, {0}, block});
    }
    void link(int ifd, int next) { blocks_[ifd].next = next; }

    QByteArray tiff() const
    {
        std::vector<std::uint32_t> offsets;
        // The header takes eight bytes: byte order, the number 42 and the offset of the first IFD.
        std::uint32_t at = 8;
        for (const Block& block : blocks_) {
            offsets.push_back(at);
            at += static_cast<std::uint32_t>(sizeOf(block));
        }
        // The length is given because the literals contain a NUL, at which QByteArray would
        // otherwise stop.
        QByteArray out = bigEndian_ ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
        // The header points at the block added first, so that one should be an IFD.
        put(out, 4, offsets.empty() ? 0 : offsets[0]);
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            const Block& block = blocks_[b];
            if (!block.isIfd) {
                out += block.bytes;
                continue;
            }
            QByteArray values;
            // Long values follow the count, the 12-byte entries and the link: an IFD at 8 with two
            // entries has them from 8 + 2 + 24 + 4 = 38.
            const std::uint32_t valuesAt =
                offsets[b] + 2 + 12 * static_cast<std::uint32_t>(block.fields.size()) + 4;
            put(out, 2, static_cast<std::uint32_t>(block.fields.size()));
            for (const Field& field : block.fields) {
                QByteArray value;
                for (const std::uint32_t unit : field.units)
                    put(value, unitSize(field.type), unit);
                if (field.pointsTo >= 0) {
                    value.clear();
                    put(value, unitSize(field.type),
                        offsets[static_cast<std::size_t>(field.pointsTo)]);
                }
                put(out, 2, field.tag);
                put(out, 2, field.type);
                put(out, 4,
                    static_cast<std::uint32_t>(field.units.size()) / (field.type == 5 ? 2 : 1));
                // Short values sit at the start of the four-byte field in both byte orders: a
                // big-endian SHORT 1 gives 00 01 00 00.
                if (value.size() <= 4) {
                    out += value + QByteArray(4 - value.size(), '\0');
                } else {
                    put(out, 4, valuesAt + static_cast<std::uint32_t>(values.size()));
                    values += value;
                    if (values.size() % 2 != 0)
                        values += '\0';
                }
            }
            put(out, 4, block.next >= 0 ? offsets[static_cast<std::size_t>(block.next)] : 0);
            out += values;
        }
        return out;
    }

    // Where `block` begins in the TIFF structure.
    std::uint32_t offsetOf(int block) const
    {
        // Fields added later to an earlier block move this offset, so ask once the blocks before
        // it are complete.
        std::uint32_t at = 8;
        for (int b = 0; b < block; ++b)
            at += static_cast<std::uint32_t>(sizeOf(blocks_[static_cast<std::size_t>(b)]));
        return at;
    }

    QByteArray encoded(std::size_t size, std::uint32_t value) const
    {
        QByteArray out;
        put(out, size, value);
        return out;
    }

private:
    struct Field
    {
        std::uint16_t tag = 0;
        std::uint16_t type = 0;
        std::vector<std::uint32_t> units;
        int pointsTo = -1;
    };
    struct Block
    {
        std::vector<Field> fields;
        QByteArray bytes;
        bool isIfd = true;
        int next = -1;
    };

    // BYTE, ASCII and UNDEFINED values are single bytes.
    static std::size_t unitSize(std::uint16_t type)
    {
        return type == 3 ? 2 : type == 4 || type == 5 ? 4 : 1;
    }

    // An IFD with one text "abcd" takes 2 + 12 + 4, plus five bytes padded to six: 24.
    static std::size_t sizeOf(const Block& block)
    {
        if (!block.isIfd)
            return static_cast<std::size_t>(block.bytes.size());
        std::size_t size = 2 + 12 * block.fields.size() + 4;
        for (const Field& field : block.fields) {
            const std::size_t valueSize = field.units.size() * unitSize(field.type);
            if (valueSize > 4)
                size += valueSize + valueSize % 2;
        }
        return size;
    }

    // `size` is at most 4, as shifting a 32-bit value by 32 or more is undefined.
    void put(QByteArray& out, std::size_t size, std::uint32_t value) const
    {
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t shift = 8 * (bigEndian_ ? size - 1 - i : i);
            out += static_cast<char>((value >> shift) & 0xFF);
        }
    }

    int add(Block block)
    {
        blocks_.push_back(std::move(block));
        return static_cast<int>(blocks_.size()) - 1;
    }

    bool bigEndian_;
    std::vector<Block> blocks_;
};
