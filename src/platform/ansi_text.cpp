#include "ansi_text.h"

#include "files.h"
#include "native.h"
#include "utf8.h"

#include <cerrno>
#include <cstring>

namespace platform {

QByteArray toAnsi(const QString& text)
{
    native::Cp932Encoder encoder;
    if (auto whole = encoder.encode(text))
        return *whole;
    // A character that CP932 cannot carry becomes its reference, a lone
    // surrogate included.
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        if (const auto bytes = encoder.encode(QStringView(text).mid(i, length))) {
            out += *bytes;
        } else {
            char32_t codePoint =
                pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
            // HTML reads a reference to a control after ASCII's as another
            // character (&#133; as "…"). Shift_JIS reads the byte 0x80 as the
            // first of them, as Windows writes it; the others have no form
            // that reads as themselves.
            if (codePoint == 0x80) {
                out += '\x80';
                i += length;
                continue;
            }
            if (codePoint > 0x80 && codePoint <= 0x9F)
                codePoint = QChar::ReplacementCharacter;
            out += "&#" + QByteArray::number(static_cast<uint>(codePoint)) + ';';
        }
        i += length;
    }
    return out;
}

std::optional<QByteArray> toCp932(const QString& text)
{
    return native::Cp932Encoder().encode(text);
}

QString fromAnsi(const QByteArray& input)
{
    QByteArrayView bytes = input;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // UTF-8 is tried first because the test is strict, while plain ASCII reads the same either
    // way.
    if (isValidUtf8({bytes.data(), static_cast<std::size_t>(bytes.size())}))
        return QString::fromUtf8(bytes);
    return native::fromCp932Replacing(bytes);
}

// "a\r\nb\n\nc" gives "a", "b", "" and "c": the pair counts once, and an empty line is kept.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = text[i];
        if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (ch == QLatin1Char('\r') && i + 1 < size && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

// Reached with the file still open, it drops any error from closing.
AnsiTextWriter::~AnsiTextWriter()
{
    if (file_ != nullptr)
        std::fclose(file_);
}

void AnsiTextWriter::writeLine(const QString& line)
{
    if (file_ == nullptr)
        throw FileError("write to a closed file");
    QByteArray bytes = toAnsi(line);
    bytes += "\r\n";
    if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file_) !=
        static_cast<std::size_t>(bytes.size()))
        throw FileError(std::string("write failed: ") + std::strerror(errno));
}

void AnsiTextWriter::close()
{
    if (file_ == nullptr)
        return;
    // The member is cleared first, so the destructor cannot close the file again if a step below
    // throws.
    std::FILE* file = std::exchange(file_, nullptr);
    if (std::fflush(file) != 0) {
        // Saved because fclose may change errno.
        const int error = errno;
        std::fclose(file);
        throw FileError(std::string("write failed: ") + std::strerror(error));
    }
    // On the disk, not only in its cache, before anyone is told the file is
    // written: a power cut after that must not take it back.
    if (const auto notOnDisk = native::flushToDisk(file)) {
        std::fclose(file);
        throw FileError("flush failed: " + *notOnDisk);
    }
    if (std::fclose(file) != 0)
        throw FileError(std::string("write failed: ") + std::strerror(errno));
}

} // namespace platform
