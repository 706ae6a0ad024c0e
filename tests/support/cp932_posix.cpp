/*
 * Converts between CP932 and UTF-8 with iconv. The three public functions share one loop and
 * differ in direction and in what a bad character does: the strict two return nothing, while
 * textFromCp932 puts U+FFFD and reads on. Empty input gives an empty result, not a failure.
 */
#include "cp932.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace {

enum class Unconvertible
{
    Fails,          // the whole conversion
    ReplacedByFffd, // its first byte, as a browser shows it
};

std::optional<QByteArray> convert(QByteArrayView input, const char* to, const char* from,
                                  Unconvertible unconvertible)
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
        // E2BIG only means that the buffer is full; its bytes are already appended, and the next
        // round goes on from inPtr.
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            if (unconvertible == Unconvertible::Fails) {
                ok = false;
                break;
            }
            // iconv leaves inPtr at the byte it could not convert, so skipping one byte guarantees
            // progress: 41 82, cut off after a lead byte, gives "A" and U+FFFD.
            out += "\xEF\xBF\xBD";
            ++inPtr;
            --inLeft;
        }
    }
    iconv_close(cd);
    return ok ? std::optional<QByteArray>(out) : std::nullopt;
}

} // namespace

std::optional<QByteArray> cp932FromUtf8(QByteArrayView utf8)
{
    return convert(utf8, "CP932", "UTF-8", Unconvertible::Fails);
}

std::optional<QByteArray> utf8FromCp932(QByteArrayView cp932)
{
    return convert(cp932, "UTF-8", "CP932", Unconvertible::Fails);
}

QString textFromCp932(QByteArrayView cp932)
{
    const auto utf8 = convert(cp932, "UTF-8", "CP932", Unconvertible::ReplacedByFffd);
    if (!utf8)
        throw std::runtime_error("no CP932 decoder");
    return QString::fromUtf8(*utf8);
}
