/*
 * Converts between CP932 and UTF-8 by way of UTF-16, using the Windows code page calls. The strict
 * functions ask for the size first, then convert, and return nothing on a bad character.
 * textFromCp932 feeds the strict decoder one character at a time, so that it can place U+FFFD
 * itself.
 */
#include "cp932.h"

#include <string>
#include <windows.h>

namespace {

constexpr UINT cp932 = 932;

} // namespace

std::optional<QByteArray> cp932FromUtf8(QByteArrayView utf8)
{
    const QString text = QString::fromUtf8(utf8);
    // fromUtf8 replaces malformed bytes instead of failing; only well-formed input comes back the
    // same.
    if (text.toUtf8() != utf8)
        return std::nullopt;
    // The Windows call fails on a length of 0, so empty text is answered here.
    if (text.isEmpty())
        return QByteArray();
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = static_cast<int>(text.size());
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(cp932, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0,
                                         nullptr, nullptr);
    QByteArray out(size, '\0');
    if (size <= 0 ||
        WideCharToMultiByte(cp932, WC_NO_BEST_FIT_CHARS, wide, length, out.data(), size, nullptr,
                            &usedDefault) != size ||
        usedDefault)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> utf8FromCp932(QByteArrayView cp932Bytes)
{
    if (cp932Bytes.isEmpty())
        return QByteArray();
    const int length = static_cast<int>(cp932Bytes.size());
    const int size =
        MultiByteToWideChar(cp932, MB_ERR_INVALID_CHARS, cp932Bytes.data(), length, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(cp932, MB_ERR_INVALID_CHARS, cp932Bytes.data(), length, wide.data(), size);
    return QString::fromStdWString(wide).toUtf8();
}

QString textFromCp932(QByteArrayView cp932Bytes)
{
    // A character at a time: Windows would replace a bad byte with its own
    // default character, not U+FFFD.
    QString text;
    for (qsizetype at = 0; at < cp932Bytes.size();) {
        const bool lead = IsDBCSLeadByteEx(cp932, static_cast<BYTE>(cp932Bytes[at])) != FALSE;
        // A lead byte at the very end has no partner and is tried alone.
        const qsizetype length = lead && at + 1 < cp932Bytes.size() ? 2 : 1;
        if (const auto utf8 = utf8FromCp932(cp932Bytes.sliced(at, length))) {
            text += QString::fromUtf8(*utf8);
            at += length;
        } else {
            text += QChar(0xFFFD);
            // Only one byte is skipped, even after a failed pair: where 82 20 does not convert,
            // the space is still read.
            ++at;
        }
    }
    return text;
}
