/*
 * Carries file names between the system's bytes and QString, and lowers their case. nameFromNative
 * adds each byte that does not decode to escapeBase, and escapedByte takes it off again for
 * nameToNative and lowerCaseName. Those two cut a name into runs of ordinary characters between
 * the escapes and convert run by run, so a raw byte stays out of the text conversion.
 */
#include "native_names.h"

#include "utf8.h"

namespace platform {

namespace {

constexpr char16_t escapeBase = 0xDC00;

} // namespace

QString nameFromNative(std::string_view bytes)
{
    QString name;
    name.reserve(static_cast<qsizetype>(bytes.size()));
    while (!bytes.empty()) {
        const std::size_t length = utf8SequenceLength(bytes);
        if (length == 0) {
            // A byte 0xE9 that starts no valid sequence becomes U+DCE9; only this one byte is
            // consumed, so decoding resumes at the next.
            name.append(QChar(escapeBase + static_cast<unsigned char>(bytes.front())));
            bytes.remove_prefix(1);
            continue;
        }
        name.append(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(length)));
        bytes.remove_prefix(length);
    }
    return name;
}

int escapedByte(char16_t ch)
{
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
        // U+1F480 is D83D DC80 in UTF-16: its low half looks like the escape of byte 0x80 and must
        // stay in the run.
        if (pairedLow)
            continue;
        // The text before the escape has to go out first, or the bytes would change order.
        flushRun(i);
        bytes.push_back(static_cast<char>(raw));
        runStart = i + 1;
    }
    flushRun(name.size());
    return bytes;
}

QString lowerCaseName(const QString& name)
{
    QString lowered;
    lowered.reserve(name.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const bool pairedLow = i > 0 && name[i - 1].isHighSurrogate();
        if (escapedByte(name[i].unicode()) < 0 || pairedLow)
            continue;
        // Only the run is lowered; the escape after it is copied unchanged.
        lowered += name.mid(runStart, i - runStart).toLower();
        lowered += name[i];
        runStart = i + 1;
    }
    lowered += name.mid(runStart).toLower();
    return lowered;
}

QStringList nativeArguments(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(nameFromNative(argv[i]));
    return arguments;
}

std::filesystem::path toPath(const QString& name)
{
    return std::filesystem::path(nameToNative(name));
}

QString fromPath(const std::filesystem::path& path)
{
    return nameFromNative(path.native());
}

} // namespace platform
