#include "ansi_text.h"

#include "files.h"
#include "native.h"
#include "unique_fd.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iconv.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Says what to put in place of an input sequence that the target encoding
// cannot take, and how many input bytes that covers (at least one).
using Substitute = std::function<std::size_t(std::string_view rest, QByteArray& out)>;

// iconv's conversion from one encoding into another, open while it lives.
class Converter
{
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " +
                                     to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // `input` converted, with `substitute` called at each sequence that does
    // not convert.
    QByteArray convert(QByteArrayView input, const Substitute& substitute)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        QByteArray out;
        out.reserve(input.size() * 2);
        // iconv takes a non-const input pointer but does not write through it.
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = static_cast<std::size_t>(input.size());
        std::array<char, 4096> buffer{};
        while (inLeft > 0) {
            char* outPtr = buffer.data();
            std::size_t outLeft = buffer.size();
            const std::size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer.data(), static_cast<qsizetype>(outPtr - buffer.data()));
            if (rc != static_cast<std::size_t>(-1) || errno == E2BIG)
                continue;
            // EILSEQ, or EINVAL for a sequence cut off at the end of the input.
            const std::size_t covered = std::min(substitute({in, inLeft}, out), inLeft);
            in += covered;
            inLeft -= covered;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

    // Converted without substitutes: nothing when any sequence does not convert.
    std::optional<QByteArray> convertExactly(QByteArrayView input)
    {
        bool exact = true;
        QByteArray out = convert(input, [&exact](std::string_view rest, QByteArray&) {
            exact = false;
            return rest.size();
        });
        if (!exact)
            return std::nullopt;
        return out;
    }

private:
    iconv_t cd_;
};

// A byte that starts no CP932 character, or a lead byte cut off at the end:
// the replacement character, and on with the next byte.
std::size_t replacementFor(std::string_view, QByteArray& out)
{
    out += "\xEF\xBF\xBD";
    return 1;
}

} // namespace

// There and back: iconv writes a look-alike without a word where CP932 has
// none of a character's own, and the look-alike reads back as itself.
struct native::Cp932Encoder::Converters
{
    Converter toCp932{"CP932", "UTF-8"};
    Converter fromCp932{"UTF-8", "CP932"};
};

native::Cp932Encoder::Cp932Encoder() : converters_(std::make_unique<Converters>()) {}
native::Cp932Encoder::~Cp932Encoder() = default;

std::optional<QByteArray> native::Cp932Encoder::encode(QStringView text)
{
    // A lone surrogate has no UTF-8 form to convert from.
    const QByteArray utf8 = text.toUtf8();
    if (QString::fromUtf8(utf8) != text)
        return std::nullopt;
    auto bytes = converters_->toCp932.convertExactly(utf8);
    if (!bytes || converters_->fromCp932.convertExactly(*bytes) != utf8)
        return std::nullopt;
    return bytes;
}

QString native::fromCp932Replacing(QByteArrayView bytes)
{
    return QString::fromUtf8(Converter("UTF-8", "CP932").convert(bytes, replacementFor));
}

std::optional<QString> fromCp932(QByteArrayView bytes)
{
    const auto utf8 = Converter("UTF-8", "CP932").convertExactly(bytes);
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(*utf8);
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
