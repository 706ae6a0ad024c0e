#include "album_page.h"

#include "platform/date_text.h"
#include "platform/native_names.h"

namespace album {

namespace {

// Markup characters of an attribute value as references; others as they are.
QString withMarkupEscaped(QChar ch)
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
        return ch;
    }
}

bool isControl(QChar ch)
{
    return ch.unicode() < 0x20 || ch.unicode() == 0x7F;
}

// A control of the range after ASCII's (a name read twice as the wrong
// encoding holds them). HTML reads its numeric reference as another
// character (&#133; as "…"), so a page can say it only in an address.
bool isHighControl(QChar ch)
{
    return ch.unicode() >= 0x80 && ch.unicode() <= 0x9F;
}

bool isPairAt(const QString& text, qsizetype i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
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

// How a name is written where the page gives the image's address.
QString sourceText(QChar ch)
{
    // A byte of a name that is not UTF-8 can only be given by its value.
    if (const int raw = platform::escapedByte(ch.unicode()); raw >= 0)
        return percentByte(raw);
    // "%", "#" and "?" cut the path short; a URL reads a backslash as "/",
    // a name before ":" as a scheme, and drops tabs and line breaks.
    if (ch == u'%' || ch == u'#' || ch == u'?' || ch == u'\\' || ch == u':' || isControl(ch))
        return percentByte(ch.unicode());
    if (isHighControl(ch)) {
        QString encoded;
        for (const char byte : QString(ch).toUtf8())
            encoded += percentByte(static_cast<unsigned char>(byte));
        return encoded;
    }
    return withMarkupEscaped(ch);
}

// How a name is written as the image's alternative text.
QString alternativeText(QChar ch)
{
    if (platform::escapedByte(ch.unicode()) >= 0 || isHighControl(ch))
        return QChar(QChar::ReplacementCharacter);
    // A line end inside a name must not end the row.
    if (isControl(ch))
        return QStringLiteral("&#%1;").arg(ch.unicode());
    return withMarkupEscaped(ch);
}

QString nameForRow(const QString& fileName, QString (*characterText)(QChar))
{
    QString out;
    out.reserve(fileName.size());
    for (qsizetype i = 0; i < fileName.size(); ++i) {
        // A character beyond the BMP reaches the page as a reference, exactly.
        if (isPairAt(fileName, i)) {
            out += fileName.mid(i++, 2);
            continue;
        }
        out += characterText(fileName[i]);
    }
    return out;
}

// The page's blocks, each written as its rows.
class PageWriter
{
public:
    explicit PageWriter(const RowSink& sink) : sink_(sink) {}

    // The head as far as the robots line: all that is known before the title.
    void writeHead();
    // The title with the first photo's date, the end of the head, the heading.
    void writeTitle(const QString& title, std::span<const Photo> photos);
    void writeTemplateLine(const QString& line);
    // A day header wherever the day changes, and each included photo.
    void writePhotos(std::span<const Photo> photos);
    // Four empty lines and the end tags.
    void writeClosing();

private:
    void row(const QString& text) { sink_(text); }
    void writeDay(const QString& dayText);
    void writePhoto(const Photo& photo);

    const RowSink& sink_;
};

void PageWriter::writeHead()
{
    row(QStringLiteral("<HTML>"));
    row(QStringLiteral("<HEAD>"));
    row(QStringLiteral(
        R"(<meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">)"));
    row(QStringLiteral(R"(<META NAME="robots" CONTENT="noindex,nofollow">)"));
}

void PageWriter::writeTitle(const QString& title, std::span<const Photo> photos)
{
    // The title date is always that of the first photo, included or not.
    const QString titleDate =
        platform::dateTextFormat(photos.front().modified, QStringLiteral("yyyy/m/d(ddd)"));
    const QString typed = withPageLineEnds(title);
    row(QStringLiteral("<TITLE>") + typed + QLatin1Char(' ') + titleDate +
        QStringLiteral("</TITLE>"));
    row(QStringLiteral("</HEAD>"));
    row(QStringLiteral(R"(<BODY text="#000000" bgcolor="#FFFFFF">)"));
    row(QString());
    row(QStringLiteral("<H2>") + typed + QStringLiteral("</H2>"));
}

void PageWriter::writeTemplateLine(const QString& line)
{
    row(line + QStringLiteral("<BR>"));
}

void PageWriter::writePhotos(std::span<const Photo> photos)
{
    // Days are told apart by their texts, not by their date values.
    QString previousDay;
    for (const Photo& photo : photos) {
        if (!photo.included)
            continue;
        const QString dayText =
            platform::dateTextFormat(photo.modified, QStringLiteral("dddddd(aaa)"));
        if (dayText != previousDay)
            writeDay(dayText);
        previousDay = dayText;
        writePhoto(photo);
    }
}

void PageWriter::writeDay(const QString& dayText)
{
    row(QStringLiteral("<HR>"));
    row(dayText + QStringLiteral("<BR>"));
    row(QStringLiteral("<BR>"));
}

void PageWriter::writePhoto(const Photo& photo)
{
    row(QStringLiteral(R"(<IMG SRC="%1" ALT="%2" WIDTH="640" HEIGHT="480" VSPACE="5"><BR>)")
            .arg(imageSource(photo.fileName), imageAlternative(photo.fileName)));
    row(platform::dateTextFormat(photo.modified, QStringLiteral("hh:nn")) + QLatin1Char(' '));
    row(withPageLineEnds(photo.comment) + QStringLiteral("<BR>"));
    row(QStringLiteral("<BR>"));
}

void PageWriter::writeClosing()
{
    for (int i = 0; i < 4; ++i)
        row(QString());
    row(QStringLiteral("</body>"));
    row(QStringLiteral("</html>"));
}

} // namespace

QString imageSource(const QString& fileName)
{
    // A browser strips the spaces that begin an address; by their value
    // they stay part of the name.
    qsizetype leading = 0;
    while (leading < fileName.size() && fileName[leading] == u' ')
        ++leading;
    return QStringLiteral("%20").repeated(leading) + nameForRow(fileName.mid(leading), sourceText);
}

QString imageAlternative(const QString& fileName)
{
    return nameForRow(fileName, alternativeText);
}

void writeAlbumPage(const RowSink& sink, std::span<const Photo> photos, const PageSources& sources)
{
    PageWriter writer(sink);
    writer.writeHead();
    writer.writeTitle(sources.title(), photos);
    for (const QString& line : sources.templateLines())
        writer.writeTemplateLine(line);
    writer.writePhotos(photos);
    writer.writeClosing();
}

QStringList albumPageRows(std::span<const Photo> photos, const QString& title,
                          const QStringList& templateLines)
{
    QStringList rows;
    writeAlbumPage([&rows](const QString& row) { rows.append(row); }, photos,
                   {[&title] { return title; }, [&templateLines] { return templateLines; }});
    return rows;
}

} // namespace album
