#include "native_names.h"

#include "ansi_text.h"
#include "native.h"
#include "utf8.h"

#include <algorithm>
#include <optional>

namespace platform {

namespace {

// Byte 0xE9 becomes U+DCE9. Valid UTF-8 holds no surrogates, so an escape cannot be mistaken for
// decoded text.
constexpr char16_t escapeBase = 0xDC00;

// Each character of a CP932 name in lower case. Nothing when the bytes are no
// CP932 text, or a lowered character has no CP932 form. Characters that stay
// keep their bytes: a few have two codes, and the converter gives back only one.
std::optional<std::string> lowerCaseCp932(std::string_view bytes)
{
    std::string lowered;
    lowered.reserve(bytes.size());
    while (!bytes.empty()) {
        // A lead byte at the very end may promise more bytes than are left.
        const std::size_t length = std::min(
            native::cp932CharacterLength(static_cast<unsigned char>(bytes.front())), bytes.size());
        const std::string_view character = bytes.substr(0, length);
        bytes.remove_prefix(length);
        // Only the first byte decides: the second byte of a two-byte character can be 0x41, which
        // is no letter A there.
        if (static_cast<unsigned char>(character.front()) < 0x80) {
            const char ascii = character.front();
            lowered += ascii >= 'A' && ascii <= 'Z' ? static_cast<char>(ascii + 32) : ascii;
            continue;
        }
        const auto text = fromCp932(QByteArrayView(character.data(), length));
        if (!text)
            return std::nullopt;
        const QString lower = text->toLower();
        if (lower == *text) {
            lowered += character;
            continue;
        }
        const auto encoded = toCp932(lower);
        if (!encoded)
            return std::nullopt;
        lowered += encoded->toStdString();
    }
    return lowered;
}

} // namespace

QString nameFromNative(std::string_view bytes)
{
    QString name;
    name.reserve(static_cast<qsizetype>(bytes.size()));
    // Each run of well-formed text is converted at once: a folder's listing
    // converts every name in it.
    while (!bytes.empty()) {
        std::size_t run = 0;
        while (run < bytes.size()) {
            const std::size_t length = utf8SequenceLength(bytes.substr(run));
            if (length == 0)
                break;
            run += length;
        }
        if (run > 0) {
            name.append(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(run)));
            bytes.remove_prefix(run);
            continue;
        }
        name.append(QChar(escapeBase + static_cast<unsigned char>(bytes.front())));
        bytes.remove_prefix(1);
    }
    return name;
}

int escapedByte(char16_t ch)
{
    // ASCII bytes are valid UTF-8 and need no escape: U+DC41 gives -1, U+DCE9 gives 0xE9.
    return ch >= escapeBase + 0x80 && ch <= escapeBase + 0xFF ? ch - escapeBase : -1;
}

std::string nameToNative(const QString& name)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(name.size()));
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype end) {
        if (end > runStart)
            bytes += name.mid(runStart, end - runStart).toStdString();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const int raw = escapedByte(name[i].unicode());
        if (raw < 0)
            continue;
        // A lone escape (not the low half of a real pair) stands for a raw byte.
        const bool pairedLow = i > 0 && name[i - 1].isHighSurrogate();
        // U+1F4E9 is the pair D83D DCE9: its low half looks like byte 0xE9 but stays in the run,
        // to be encoded with its high half.
        if (pairedLow)
            continue;
        flushRun(i);
        bytes.push_back(static_cast<char>(raw));
        runStart = i + 1;
    }
    flushRun(name.size());
    return bytes;
}

QString lowerCaseName(const QString& name)
{
    const std::string bytes = nameToNative(name);
    if (isValidUtf8(bytes))
        return name.toLower();
    // Bytes that are no CP932 either leave the name as it was.
    const auto lowered = lowerCaseCp932(bytes);
    return lowered ? nameFromNative(*lowered) : name;
}

QStringList nativeArguments(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(nameFromNative(argv[i]));
    return arguments;
}

QStringList separateArguments(const QStringList& arguments)
{
    return arguments;
}

qsizetype pathRootLength(const QString&)
{
    return 0;
}

std::filesystem::path toPath(const QString& name)
{
    return std::filesystem::path(nameToNative(name));
}

QString fromPath(const std::filesystem::path& path)
{
    return nameFromNative(path.native());
}

QUrl fileUrl(const QString& path)
{
    // Qt would write the escape of each byte that is no UTF-8 as a character
    // of its own.
    const QByteArray bytes = QByteArray::fromStdString(nameToNative(path));
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

} // namespace platform
