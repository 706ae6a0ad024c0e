#pragma once

// What each system's side of the layer (posix/, windows/) gives the code that
// both share, and what both sides take from it. Not part of the platform's
// interface: only its .cpp files include this.

#include "file_stamp.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace platform::native {

// The length of the CP932 character that starts with the byte `first`: a lead
// byte starts a pair.
inline std::size_t cp932CharacterLength(unsigned char first)
{
    return (first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xFC) ? 2 : 1;
}

// CP932 bytes as text; a byte that starts no CP932 character, or a lead byte
// cut off at the end, becomes U+FFFD, and the reading goes on with the next.
QString fromCp932Replacing(QByteArrayView bytes);

// Text in CP932 character for character, each reading back as itself: nothing
// when a character has no CP932 form of its own. Systems' converters put a
// look-alike in the place of some ("e" for "é", the backslash's code for the
// YEN SIGN), and the page would say something else. Holds what the system
// needs for a run of conversions.
class Cp932Encoder
{
public:
    Cp932Encoder();
    ~Cp932Encoder();
    Cp932Encoder(const Cp932Encoder&) = delete;
    Cp932Encoder& operator=(const Cp932Encoder&) = delete;

    std::optional<QByteArray> encode(QStringView text);

private:
    struct Converters;
    std::unique_ptr<Converters> converters_;
};

// Writes what the system holds of the open file `file` to the disk, past
// the file system's cache. Nothing when done, else the system's reason.
std::optional<std::string> flushToDisk(std::FILE* file);

} // namespace platform::native
