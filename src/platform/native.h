#pragma once

// What each system's side of the layer (posix/, windows/) gives the code that
// both share, and what both sides take from it. Not part of the platform's
// interface: only its .cpp files include this.

#include "file_stamp.h"

#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdio>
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

// Writes what the system holds of the open file `file` to the disk, past
// the file system's cache. Nothing when done, else the system's reason.
std::optional<std::string> flushToDisk(std::FILE* file);

} // namespace platform::native
