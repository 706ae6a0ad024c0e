#pragma once

// What each system's side of the layer (posix/, windows/) gives the code that
// both share. Not part of the platform's interface: only its .cpp files
// include this.

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <optional>

namespace platform::native {

// CP932 bytes as text; a byte that starts no CP932 character, or a lead byte
// cut off at the end, becomes U+FFFD, and the reading goes on with the next.
QString fromCp932Replacing(QByteArrayView bytes);

// Opens the photo `name` of the current directory for reading into `file`,
// when it is a regular file with content, without waiting on anything else
// that may stand under its name. Its size, or nothing.
std::optional<qint64> openPhoto(const QString& name, QFile& file);

} // namespace platform::native
