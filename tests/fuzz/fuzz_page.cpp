// The template reader and the page writer on arbitrary input: a template
// file's bytes, a title, a photo's name and its comment, each taken from the
// input. Checks that every row stays one line of the page and that the image
// link cannot break out of its attribute or its path.

#include "album/album_page.h"
#include "fuzz_check.h"
#include "platform/ansi_text.h"
#include "platform/date_text.h"
#include "platform/native_names.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The next part of the input, up to the separator "\0\1".
std::string_view take(std::string_view& rest)
{
    const std::size_t end = rest.find(std::string_view("\0\1", 2));
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    return part;
}

QByteArray bytesOf(std::string_view part)
{
    return QByteArray(part.data(), static_cast<qsizetype>(part.size()));
}

// UTF-16 as typed into a box: any code unit, lone surrogates too.
QString typed(std::string_view part)
{
    return QString(reinterpret_cast<const QChar*>(part.data()),
                   static_cast<qsizetype>(part.size() / 2));
}

bool oneLine(const QByteArray& row)
{
    return !row.contains('\r') && !row.contains('\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const QStringList lines = platform::splitLines(platform::fromAnsi(bytesOf(take(rest))));
    // A title comes from a one-line box.
    QString title = typed(take(rest));
    title.remove(QLatin1Char('\r'));
    title.remove(QLatin1Char('\n'));
    const QString name = platform::nameFromNative(take(rest));
    const QString comment = typed(take(rest));
    long long seconds = 0;
    const std::string_view time = take(rest);
    if (!time.empty())
        std::memcpy(&seconds, time.data(), std::min(time.size(), sizeof seconds));

    const platform::OleDate modified = platform::oleDateFromTime(static_cast<std::time_t>(seconds));
    const std::vector<album::Photo> photos{{name, modified, comment, true},
                                           {name, modified, comment, size % 2 == 0}};

    const QStringList rows = album::albumPageRows(photos, title, lines);
    const qsizetype photoRows = 9 + lines.size();
    check(rows.size() >= photoRows + 6, "every block is there");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        check(!lines[i].contains(QLatin1Char('\r')) && !lines[i].contains(QLatin1Char('\n')),
              "a template line holds no line end");
        check(rows[9 + i] == lines[i] + QStringLiteral("<BR>"), "template rows in order");
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QByteArray bytes = platform::toAnsi(rows[i]);
        // A comment's own line breaks go out as CR LF, like every row's end.
        const bool commentRow =
            i >= photoRows + 2 && rows[i - 2].startsWith(QStringLiteral("<IMG SRC=\""));
        if (!commentRow) {
            check(oneLine(bytes), "a row is one line");
            continue;
        }
        check(bytes.count('\r') == bytes.count("\r\n") && bytes.count('\n') == bytes.count("\r\n"),
              "a comment breaks lines with CR LF");
    }

    const QString source = album::imageSource(name);
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar ch = source[i];
        check(ch >= QLatin1Char(' ') && ch != QChar(0x7F), "no control in a link");
        check(!QStringLiteral("\"<>#?\\").contains(ch), "no character that ends the link");
        if (ch.isHighSurrogate())
            check(i + 1 < source.size() && source[++i].isLowSurrogate(), "paired surrogates");
        else
            check(!ch.isSurrogate(), "no lone surrogate in a link");
    }
    check(oneLine(platform::toAnsi(album::imageAlternative(name))), "the name stays on its row");
    return 0;
}
