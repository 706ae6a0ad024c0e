#include "system.h"

#include <QRegularExpression>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <iconv.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<QByteArray> convert(QByteArrayView input, const char* to, const char* from)
{
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    QByteArray in = input.toByteArray();
    QByteArray out;
    char* inPtr = in.data();
    std::size_t inLeft = static_cast<std::size_t>(in.size());
    bool ok = true;
    while (inLeft > 0) {
        char buffer[4096];
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    return ok ? std::optional<QByteArray>(out) : std::nullopt;
}

} // namespace

void setModified(const std::filesystem::path& file, std::time_t mtime, long nanoseconds)
{
    const timespec times[2] = {{mtime, nanoseconds}, {mtime, nanoseconds}};
    if (utimensat(AT_FDCWD, file.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot set the time of " + file.string());
}

bool isReadOnly(const std::filesystem::path& file)
{
    struct stat status = {};
    if (::stat(file.c_str(), &status) != 0)
        throw std::runtime_error("cannot examine " + file.string());
    return (status.st_mode & S_IWUSR) == 0;
}

FileTime modified(const std::filesystem::path& file)
{
    struct stat st = {};
    if (::stat(file.c_str(), &st) != 0)
        throw std::runtime_error("cannot examine " + file.string());
    return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::optional<QByteArray> cp932FromUtf8(QByteArrayView utf8)
{
    return convert(utf8, "CP932", "UTF-8");
}

std::optional<QByteArray> utf8FromCp932(QByteArrayView cp932)
{
    return convert(cp932, "UTF-8", "CP932");
}

void useTokyoTime()
{
    setenv("TZ", "JST-9", 1);
    tzset();
}

std::optional<std::filesystem::path> shortPath(const std::filesystem::path&)
{
    return std::nullopt;
}

HeldFile::HeldFile(const std::filesystem::path&, std::chrono::milliseconds, Sharing) {}

HeldFile::~HeldFile() = default;

bool makeNamedPipe(const std::filesystem::path& path)
{
    return mkfifo(path.c_str(), 0644) == 0;
}

void releaseNamedPipe(const std::filesystem::path& path)
{
    ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
}

bool dialogLists(const QString& name, const QString& pattern)
{
    return QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive).match(name).hasMatch();
}
