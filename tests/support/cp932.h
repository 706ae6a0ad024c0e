#pragma once

// CP932 (Shift_JIS as Windows extends it) through the system's own converter,
// independent of the program's: iconv on POSIX systems, Windows' code page
// 932 there.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// Strict: nothing replaced, nothing skipped; nothing when a character does
// not convert.
std::optional<QByteArray> cp932FromUtf8(QByteArrayView utf8);
std::optional<QByteArray> utf8FromCp932(QByteArrayView cp932);

// CP932 bytes as a browser reads a page: a byte that begins no character
// shows as U+FFFD, and the reading goes on after it.
QString textFromCp932(QByteArrayView cp932);
