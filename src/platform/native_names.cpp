#include "native_names.h"

namespace platform {

namespace {

constexpr char16_t escapeBase = 0xDC00;

// Length of the well-formed UTF-8 sequence at `s`, or 0 when it is not one.
std::size_t utf8SequenceLength(std::string_view s)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto continuation = [&](std::size_t i) {
        return i < s.size() && (byte(i) & 0xC0) == 0x80;
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        if (lead == 0xE0 && byte(1) < 0xA0)
            return 0; // overlong
        if (lead == 0xED && byte(1) >= 0xA0)
            return 0; // encoded surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        if (lead == 0xF0 && byte(1) < 0x90)
            return 0;
        if (lead == 0xF4 && byte(1) >= 0x90)
            return 0;
        return 4;
    }
    return 0;
}

} // namespace

QString nameFromNative(std::string_view bytes)
{
    QString name;
    name.reserve(static_cast<qsizetype>(bytes.size()));
    while (!bytes.empty()) {
        const std::size_t length = utf8SequenceLength(bytes);
        if (length == 0) {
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
    QString lowered;
    lowered.reserve(name.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const bool pairedLow = i > 0 && name[i - 1].isHighSurrogate();
        if (escapedByte(name[i].unicode()) < 0 || pairedLow)
            continue;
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
