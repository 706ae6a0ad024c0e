#include "ansi_text.h"

#include "files.h"
#include "native.h"
#include "unique_fd.h"
#include "utf8.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Says what to put in place of an input sequence that the target encoding
// cannot take, and how many input bytes that covers (at least one).
using Substitute = std::function<std::size_t(std::string_view rest, QByteArray& out)>;

// Converts `input` from one encoding into another with iconv, calling
// `substitute` at each sequence that does not convert.
QByteArray convert(const char* to, const char* from, QByteArrayView input,
                   const Substitute& substitute)
{
    struct Descriptor
    {
        iconv_t cd;
        ~Descriptor() { iconv_close(cd); }
    };
    const Descriptor descriptor{iconv_open(to, from)};
    if (descriptor.cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);

    QByteArray out;
    out.reserve(input.size() * 2);
    // iconv takes a non-const input pointer but does not write through it.
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = static_cast<std::size_t>(input.size());
    std::array<char, 4096> buffer{};
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t rc = iconv(descriptor.cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), static_cast<qsizetype>(outPtr - buffer.data()));
        if (rc != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        // EILSEQ, or EINVAL for a sequence cut off at the end of the input.
        const std::size_t covered = std::min(substitute({in, inLeft}, out), inLeft);
        in += covered;
        inLeft -= covered;
        iconv(descriptor.cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

QByteArray characterReference(char32_t codePoint)
{
    return "&#" + QByteArray::number(static_cast<uint>(codePoint)) + ';';
}

// A character that CP932 has no form for becomes its numeric reference.
std::size_t referenceFor(std::string_view rest, QByteArray& out)
{
    const std::size_t length = std::max<std::size_t>(utf8SequenceLength(rest), 1);
    const QString ch = QString::fromUtf8(rest.data(), static_cast<qsizetype>(length));
    out += characterReference(ch.toUcs4().value(0));
    return length;
}

// A byte that starts no CP932 character, or a lead byte cut off at the end:
// the replacement character, and on with the next byte.
std::size_t replacementFor(std::string_view, QByteArray& out)
{
    out += "\xEF\xBF\xBD";
    return 1;
}

// Converts without substitutes: nothing when any sequence does not convert.
std::optional<QByteArray> convertExactly(const char* to, const char* from, QByteArrayView input)
{
    bool exact = true;
    QByteArray out = convert(to, from, input, [&exact](std::string_view rest, QByteArray&) {
        exact = false;
        return rest.size();
    });
    if (!exact)
        return std::nullopt;
    return out;
}

} // namespace

QByteArray toAnsi(const QString& text)
{
    // Lone surrogates have no UTF-8 form; they get their reference directly.
    QByteArray out;
    const auto convertRun = [&](qsizetype from, qsizetype to) {
        if (to > from)
            out += convert("CP932", "UTF-8", text.mid(from, to - from).toUtf8(), referenceFor);
    };
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (ch.isSurrogate()) {
            convertRun(runStart, i);
            out += characterReference(ch.unicode());
            runStart = i + 1;
        }
    }
    convertRun(runStart, text.size());
    return out;
}

QString native::fromCp932Replacing(QByteArrayView bytes)
{
    return QString::fromUtf8(convert("UTF-8", "CP932", bytes, replacementFor));
}

std::optional<QString> fromCp932(QByteArrayView bytes)
{
    const auto utf8 = convertExactly("UTF-8", "CP932", bytes);
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(*utf8);
}

std::optional<QByteArray> toCp932(const QString& text)
{
    // A lone surrogate has no UTF-8 form to convert from.
    const QByteArray utf8 = text.toUtf8();
    if (QString::fromUtf8(utf8) != text)
        return std::nullopt;
    return convertExactly("CP932", "UTF-8", utf8);
}

std::optional<std::string> native::flushToDisk(std::FILE* file)
{
    if (::fsync(::fileno(file)) != 0)
        return std::strerror(errno);
    return std::nullopt;
}

AnsiTextWriter::AnsiTextWriter(const std::filesystem::path& path)
    : file_(std::fopen(path.c_str(), "wb"))
{
    if (file_ == nullptr)
        throw FileError("cannot create " + path.string() + ": " + std::strerror(errno));
}

QStringList readTextLines(const std::filesystem::path& path)
{
    // Opening a folder for reading succeeds here: only a regular file is read.
    // Without blocking: a named pipe would wait for a writer that never comes.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.isOpen())
        throw FileError("cannot open " + path.string() + ": " + std::strerror(errno));
    struct stat st = {};
    if (fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw FileError("not a file: " + path.string());

    QByteArray bytes;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw FileError("cannot read " + path.string() + ": " + std::strerror(errno));
        if (got == 0)
            break;
        bytes.append(buffer.data(), got);
    }
    return splitLines(fromAnsi(bytes));
}

} // namespace platform
