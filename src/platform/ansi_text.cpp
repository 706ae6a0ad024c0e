#include "ansi_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// An iconv descriptor owned for the lifetime of one conversion.
class Iconv
{
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " +
                                     to);
    }
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    iconv_t get() const { return cd_; }
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t cd_;
};

std::size_t utf8Length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    return 2;
}

struct OpenFile
{
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    const int fd;
};

bool isValidUtf8(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<std::size_t>(bytes.size());
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = data[i];
        std::size_t length = 0;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        else
            return false;
        if (i + length > size)
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((data[i + k] & 0xC0) != 0x80)
                return false;
        if ((lead == 0xE0 && data[i + 1] < 0xA0) || (lead == 0xED && data[i + 1] >= 0xA0) ||
            (lead == 0xF0 && data[i + 1] < 0x90) || (lead == 0xF4 && data[i + 1] >= 0x90))
            return false;
        i += length;
    }
    return true;
}

} // namespace

QByteArray toAnsi(const QString& text)
{
    // Lone surrogates have no UTF-8 form; give them their reference directly.
    QByteArray out;
    out.reserve(text.size() * 2);
    Iconv cd("CP932", "UTF-8");

    const auto convertRun = [&](const QString& run) {
        QByteArray utf8 = run.toUtf8();
        char* in = utf8.data();
        std::size_t inLeft = static_cast<std::size_t>(utf8.size());
        char buffer[4096];
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
            if (rc != static_cast<std::size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ (or EINVAL, which a complete UTF-8 input cannot give):
            // the character at `in` has no CP932 form.
            const std::size_t length =
                std::min(utf8Length(static_cast<unsigned char>(*in)), inLeft);
            const uint codePoint =
                QString::fromUtf8(in, static_cast<qsizetype>(length)).toUcs4().value(0);
            out += "&#" + QByteArray::number(codePoint) + ';';
            in += length;
            inLeft -= length;
            cd.reset();
        }
    };

    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const bool pairedHigh =
            ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pairedHigh) {
            ++i;
            continue;
        }
        if (ch.isSurrogate()) {
            convertRun(text.mid(runStart, i - runStart));
            out += "&#" + QByteArray::number(ch.unicode()) + ';';
            runStart = i + 1;
        }
    }
    convertRun(text.mid(runStart));
    return out;
}

QString fromAnsi(const QByteArray& input)
{
    QByteArray bytes = input;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);

    Iconv cd("UTF-8", "CP932");
    QByteArray utf8;
    utf8.reserve(bytes.size() * 2);
    char* in = bytes.data();
    std::size_t inLeft = static_cast<std::size_t>(bytes.size());
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        utf8.append(buffer, static_cast<qsizetype>(outPtr - buffer));
        if (rc != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        // A byte that starts no CP932 character, or a lead byte cut off at
        // the end: show the replacement character and go on with the next byte.
        utf8 += "\xEF\xBF\xBD";
        ++in;
        --inLeft;
        cd.reset();
    }
    return QString::fromUtf8(utf8);
}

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

AnsiTextWriter::AnsiTextWriter(const std::filesystem::path& path)
    : file_(std::fopen(path.c_str(), "wb"))
{
    if (file_ == nullptr)
        throw FileError("cannot create " + path.string() + ": " + std::strerror(errno));
}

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
    std::FILE* file = std::exchange(file_, nullptr);
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!flushed || !closed)
        throw FileError(std::string("write failed: ") + std::strerror(errno));
}

QStringList readTextLines(const std::filesystem::path& path)
{
    // Opening a folder for reading succeeds here: only a regular file is read.
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const int fd = file.fd;
    if (fd < 0)
        throw FileError("cannot open " + path.string() + ": " + std::strerror(errno));
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw FileError("not a file: " + path.string());

    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw FileError("cannot read " + path.string() + ": " + std::strerror(errno));
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    return splitLines(fromAnsi(bytes));
}

} // namespace platform
