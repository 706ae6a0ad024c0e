#include "album_page.h"

#include "platform/ansi_text.h"
#include "platform/date_text.h"
#include "platform/native_names.h"

#include <QHash>

namespace album {

namespace {

// Markup characters of an attribute value.
QString escapeMarkup(QChar ch)
{
    switch (ch.unicode()) {
    case u'&':
        return QStringLiteral("&amp;");
    case u'<':
        return QStringLiteral("&lt;");
    case u'>':
        return QStringLiteral("&gt;");
    case u'"':
        return QStringLiteral("&quot;");
    default:
        return {};
    }
}

bool isControl(QChar ch)
{
    return ch.unicode() < 0x20 || ch.unicode() == 0x7F;
}

bool isPairAt(const QString& text, qsizetype i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
}

// Whether the page's code page gives `ch` back as itself. A few characters
// come back as others (WAVE DASH as FULLWIDTH TILDE, MINUS SIGN as FULLWIDTH
// HYPHEN-MINUS), and a link holding them would name another file.
bool survivesCodePage(QChar ch)
{
    if (ch.unicode() < 0x80)
        return true;
    static QHash<char16_t, bool> known;
    if (const auto it = known.constFind(ch.unicode()); it != known.cend())
        return *it;
    const QByteArray ansi = platform::toAnsi(QString(ch));
    const bool same = ansi.startsWith("&#") || platform::fromAnsi(ansi) == QString(ch);
    known.insert(ch.unicode(), same);
    return same;
}

QString percentByte(int byte)
{
    return QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

// A line break typed inside a comment (or pasted into the title) ends a page
// line like every other.
QString withPageLineEnds(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return out;
}

} // namespace

QString imageSource(const QString& fileName)
{
    QString out;
    out.reserve(fileName.size());
    for (qsizetype i = 0; i < fileName.size(); ++i) {
        const QChar ch = fileName[i];
        // A character beyond the BMP reaches the page as a reference, exactly.
        if (isPairAt(fileName, i)) {
            out += fileName.mid(i++, 2);
            continue;
        }
        // A byte of a name that is not UTF-8 can only be given by its value.
        if (const int raw = platform::escapedByte(ch.unicode()); raw >= 0) {
            out += percentByte(raw);
            continue;
        }
        // "%", "#" and "?" cut the path short; a URL reads a backslash as "/",
        // a name before ":" as a scheme, and drops tabs and line breaks.
        if (ch == u'%' || ch == u'#' || ch == u'?' || ch == u'\\' || ch == u':' || isControl(ch)) {
            out += percentByte(ch.unicode());
            continue;
        }
        if (!survivesCodePage(ch)) {
            for (const char byte : QString(ch).toUtf8())
                out += percentByte(static_cast<unsigned char>(byte));
            continue;
        }
        const QString markup = escapeMarkup(ch);
        out += markup.isEmpty() ? QString(ch) : markup;
    }
    return out;
}

QString imageAlternative(const QString& fileName)
{
    QString out;
    out.reserve(fileName.size());
    for (qsizetype i = 0; i < fileName.size(); ++i) {
        const QChar ch = fileName[i];
        if (isPairAt(fileName, i)) {
            out += fileName.mid(i++, 2);
            continue;
        }
        if (platform::escapedByte(ch.unicode()) >= 0) {
            out += QChar(QChar::ReplacementCharacter);
            continue;
        }
        // A line end inside a name must not end the row.
        if (isControl(ch)) {
            out += QStringLiteral("&#%1;").arg(ch.unicode());
            continue;
        }
        const QString markup = escapeMarkup(ch);
        out += markup.isEmpty() ? QString(ch) : markup;
    }
    return out;
}

void AlbumPageWriter::writeHead()
{
    row(QStringLiteral("<HTML>"));
    row(QStringLiteral("<HEAD>"));
    row(QStringLiteral(
        R"(<meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">)"));
    row(QStringLiteral(R"(<META NAME="robots" CONTENT="noindex,nofollow">)"));
}

void AlbumPageWriter::writeTitle(const QString& title, const PhotoTable& table)
{
    // The title date is always that of slot 0, included or not.
    const QString titleDate =
        platform::dateTextFormat(table.file_date[0], QStringLiteral("yyyy/m/d(ddd)"));
    const QString typed = withPageLineEnds(title);
    row(QStringLiteral("<TITLE>") + typed + QLatin1Char(' ') + titleDate +
        QStringLiteral("</TITLE>"));
    row(QStringLiteral("</HEAD>"));
    row(QStringLiteral(R"(<BODY text="#000000" bgcolor="#FFFFFF">)"));
    row(QString());
    row(QStringLiteral("<H2>") + typed + QStringLiteral("</H2>"));
}

void AlbumPageWriter::writeTemplateLine(const QString& line)
{
    row(line + QStringLiteral("<BR>"));
}

void AlbumPageWriter::writePhotos(const PhotoTable& table)
{
    // Days are told apart by their texts, not by their date values.
    QString previousDay;
    for (std::int32_t slot = 0; slot <= table.photo_count - 1; ++slot) {
        const auto i = static_cast<std::size_t>(slot);
        if (table.out_flag[i] != 0)
            continue;
        const QString dayText =
            platform::dateTextFormat(table.file_date[i], QStringLiteral("dddddd(aaa)"));
        if (dayText != previousDay)
            writeDay(dayText);
        previousDay = dayText;
        writePhoto(table.file_name[i], table.file_date[i], table.comment[i]);
    }
}

void AlbumPageWriter::writeDay(const QString& dayText)
{
    row(QStringLiteral("<HR>"));
    row(dayText + QStringLiteral("<BR>"));
    row(QStringLiteral("<BR>"));
}

void AlbumPageWriter::writePhoto(const QString& name, platform::OleDate date,
                                 const QString& comment)
{
    row(QStringLiteral(R"(<IMG SRC="%1" ALT="%2" WIDTH="640" HEIGHT="480" VSPACE="5"><BR>)")
            .arg(imageSource(name), imageAlternative(name)));
    row(platform::dateTextFormat(date, QStringLiteral("hh:nn")) + QLatin1Char(' '));
    row(withPageLineEnds(comment) + QStringLiteral("<BR>"));
    row(QStringLiteral("<BR>"));
}

void AlbumPageWriter::writeClosing()
{
    for (int i = 0; i < 4; ++i)
        row(QString());
    row(QStringLiteral("</body>"));
    row(QStringLiteral("</html>"));
}

QStringList albumPageRows(const PhotoTable& table, const QString& title,
                          const QStringList& templateLines)
{
    QStringList rows;
    AlbumPageWriter writer([&rows](const QString& row) { rows.append(row); });
    writer.writeHead();
    writer.writeTitle(title, table);
    for (const QString& line : templateLines)
        writer.writeTemplateLine(line);
    writer.writePhotos(table);
    writer.writeClosing();
    return rows;
}

} // namespace album
