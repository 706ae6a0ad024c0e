/*
 * Makes awkward pictures and bytes, records the state of files, reads exported pages back and
 * drives the window for the tests. Pictures and bytes come from the caller's seed or a formula, so
 * a failure can be repeated. Two snapshots, taken before and after a step, show by comparison what
 * it changed. A page is decoded from CP932, and each image link passes through attributeValue and
 * then resolveFilePath, which gives the bytes of a path on disk. A Session opens the window in its
 * constructor; shown() then judges it by the painted box and the messages that seen_ does not yet
 * count.
 */
#include "hostile_support.h"

#include "support/cp932.h"

#include <QAction>
#include <QBuffer>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sys/stat.h>

namespace hostile {

// Red rises with x and blue with y, while green is drawn pixel by pixel from the seeded generator:
// the same seed and size give the same picture.
QImage noisyPicture(int width, int height, unsigned seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y, qRgb(x * 255 / width, static_cast<int>(random() % 256), y * 255 / height));
    return image;
}

QByteArray randomBytes(int size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

namespace {

std::uint32_t crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // Where char is signed, a byte of 0x80 or more would be sign-extended without the cast and
        // disturb the upper 24 bits.
        crc ^= static_cast<unsigned char>(c);
        // Goes bit by bit, lowest first: 0u - 1u is all ones and lets the polynomial through, 0u -
        // 0u is zero and leaves the plain shift.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites four bytes that must already exist, highest first: 640, which is 0x280, becomes 00 00
// 02 80.
void putBigEndian(QByteArray& bytes, qsizetype at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

} // namespace

QByteArray pngWithSize(const QByteArray& png, int width, int height)
{
    // Signature (8), then IHDR: length (4), type (4), width, height, ..., CRC.
    QByteArray out = png;
    // The width stands at 8 + 4 + 4 = 16, the height at 20. The CRC covers the type and 13 data
    // bytes, 17 from offset 12, so it lies at 29 and must be computed after both sizes are in
    // place.
    putBigEndian(out, 16, static_cast<std::uint32_t>(width));
    putBigEndian(out, 20, static_cast<std::uint32_t>(height));
    putBigEndian(out, 29, crc32(out.mid(12, 17)));
    return out;
}

Samples gradientSamples(int width, int height, int components)
{
    Samples samples{width, height, components, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Components are interleaved, row by row. At a width of 64 the first one ends at 63 *
            // 255 / 64 = 251.
            samples.values.push_back(static_cast<unsigned char>(x * 255 / width));
            samples.values.push_back(static_cast<unsigned char>(y * 255 / height));
            samples.values.push_back(128);
            if (components == 4)
                samples.values.push_back(200);
        }
    return samples;
}

Samples flatSamples(int width, int height)
{
    Samples samples{width, height, 3, {}};
    for (int pixel = 0; pixel < width * height; ++pixel)
        samples.values.insert(samples.values.end(), {90, 90, 128});
    return samples;
}

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

long long mtimeNs(const std::filesystem::path& file)
{
    struct stat st = {};
    // lstat looks at a link itself and not at its target, so a dangling link has a time too.
    if (lstat(file.c_str(), &st) != 0)
        return -1;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

Snapshot snapshot(const std::filesystem::path& root)
{
    Snapshot files;
    auto it = std::filesystem::recursive_directory_iterator(root);
    // By default the iterator does not enter linked directories, so a link that leads upwards
    // cannot make the walk endless.
    for (; it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::filesystem::path relative = it->path().lexically_relative(root);
        // Only the top level is meant: a "showcase" deeper down is recorded. Skipping the entry
        // alone would still walk its contents, hence the call.
        if (it.depth() == 0 && relative == "showcase") {
            it.disable_recursion_pending();
            continue;
        }
        FileState state;
        state.type = it->symlink_status().type();
        if (state.type == std::filesystem::file_type::regular)
            state.bytes = readBytes(it->path());
        if (state.type == std::filesystem::file_type::symlink)
            state.bytes = QByteArray::fromStdString(std::filesystem::read_symlink(it->path()));
        // A directory's own time changes when entries come or go, which the map's keys show
        // already, so it stays 0.
        if (state.type != std::filesystem::file_type::directory)
            state.mtimeNs = mtimeNs(it->path());
        files[relative.native()] = state;
    }
    return files;
}

// GoogleTest prints a state through this. Only the size of the content appears, so two states may
// print alike and still differ.
void PrintTo(const FileState& state, std::ostream* os)
{
    *os << "{type " << static_cast<int>(state.type) << ", " << state.bytes.size()
        << " bytes, mtime " << state.mtimeNs << "}";
}

namespace {

// An attribute value with its character references resolved, as code points.
std::u32string attributeValue(const QString& raw)
{
    const std::u32string text = raw.toStdU32String();
    std::u32string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != U'&') {
            out += text[i];
            continue;
        }
        const std::size_t semicolon = text.find(U';', i);
        // Without a semicolon anywhere after it, an ampersand is plain text.
        if (semicolon == std::u32string::npos) {
            out += text[i];
            continue;
        }
        const QString name =
            QString::fromStdU32String(text.substr(i + 1, semicolon - i - 1)).toLower();
        char32_t value = 0;
        if (name == QLatin1String("amp"))
            value = U'&';
        else if (name == QLatin1String("lt"))
            value = U'<';
        else if (name == QLatin1String("gt"))
            value = U'>';
        else if (name == QLatin1String("quot"))
            value = U'"';
        else if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // The name is in lower case by now, so "&#X41;" arrives as "#x41": 41 in base 16 is
            // 65, "A", the same as "&#65;".
            const uint number = name.startsWith(QLatin1String("#x")) ? name.mid(2).toUInt(&ok, 16)
                                                                     : name.mid(1).toUInt(&ok);
            if (!ok) {
                out += text[i];
                continue;
            }
            // References to surrogates or beyond Unicode show U+FFFD.
            value = (number >= 0xD800 && number <= 0xDFFF) || number > 0x10FFFF || number == 0
                        ? U'\uFFFD'
                        : static_cast<char32_t>(number);
        } else {
            out += text[i];
            continue;
        }
        out += value;
        // Goes on after the semicolon, so nothing is resolved twice: "&amp;lt;" gives "&lt;" and
        // not "<".
        i = semicolon;
    }
    return out;
}

int hexValue(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a' + 10);
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A' + 10);
    return -1;
}

// The path is cut at "?" and "#" before percent-decoding, so that "%3F" and "%23" stay in the name
// as characters.
std::string resolveFilePath(std::u32string url)
{
    // Leading and trailing C0 controls and spaces go; tabs and newlines
    // anywhere go.
    while (!url.empty() && url.front() <= U' ')
        url.erase(url.begin());
    while (!url.empty() && url.back() <= U' ')
        url.pop_back();
    std::erase_if(url, [](char32_t c) { return c == U'\t' || c == U'\n' || c == U'\r'; });
    // The path ends at a query or a fragment.
    if (const std::size_t end = url.find_first_of(U"?#"); end != std::u32string::npos)
        url.resize(end);
    std::string bytes;
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char32_t c = url[i];
        // A "%" without two hex digits after it stays as it is. "%41" gives 4 * 16 + 1 = 65; the
        // byte is appended raw, so names that are not UTF-8 keep their bytes.
        if (c == U'%' && i + 2 < url.size() && hexValue(url[i + 1]) >= 0 &&
            hexValue(url[i + 2]) >= 0) {
            bytes += static_cast<char>(hexValue(url[i + 1]) * 16 + hexValue(url[i + 2]));
            i += 2;
            continue;
        }
        // Only a literal backslash turns into a slash; "%5C" was decoded above and stays a
        // backslash.
        if (c == U'\\') {
            bytes += '/';
            continue;
        }
        bytes += QString::fromStdU32String(std::u32string(1, c)).toUtf8().toStdString();
    }
    return bytes;
}

} // namespace

// Targets keep the page's order and its repeats. A link without a closing quote ends the search.
std::vector<std::string> imageTargets(const QByteArray& page)
{
    std::vector<std::string> targets;
    const QString text = textFromCp932(page);
    const QString start = QStringLiteral("<IMG SRC=\"");
    for (qsizetype at = text.indexOf(start); at >= 0; at = text.indexOf(start, at + 1)) {
        const qsizetype valueStart = at + start.size();
        const qsizetype valueEnd = text.indexOf(QLatin1Char('"'), valueStart);
        if (valueEnd < 0)
            break;
        targets.push_back(
            resolveFilePath(attributeValue(text.mid(valueStart, valueEnd - valueStart))));
    }
    return targets;
}

QStringList templateRows(const QByteArray& page)
{
    const QList<QByteArray> rows = page.split('\n');
    QStringList out;
    // Rows 01 to 09 come first; template rows are the ones ending in <BR>
    // before the first day block or the closing block.
    for (qsizetype i = 9; i < rows.size(); ++i) {
        QByteArray row = rows[i];
        if (row.endsWith('\r'))
            row.chop(1);
        if (!row.endsWith("<BR>"))
            break;
        out.append(textFromCp932(row));
    }
    return out;
}

const char* toString(Shown shown)
{
    switch (shown) {
    case Shown::Picture:
        return "picture";
    case Shown::Refused:
        return "refused";
    case Shown::Neither:
        break;
    }
    return "neither picture nor refusal";
}

// seen_ is still 0 afterwards, so messages raised while opening are reported by the first shown()
// or newMessages().
Session::Session(const QString& commandLine, const QByteArray& templateText)
{
    make();
    program.write("def_list.txt", templateText);
    window->openCommandLine(commandLine);
    window->waitForShownPicture();
}

// Only the mark moves and the list stays whole. The list must not be shortened between calls, or
// the start would lie past its end.
std::vector<ScriptedDialogs::Message> Session::newMessages()
{
    std::vector<ScriptedDialogs::Message> out(
        dialogs.messages.begin() + static_cast<std::ptrdiff_t>(seen_), dialogs.messages.end());
    seen_ = dialogs.messages.size();
    return out;
}

// Each call uses up the messages: after a refusal, a second call finds a grey box without a
// message and gives Neither.
Shown Session::shown()
{
    window->waitForShownPicture(); // its picture or its failure comes from a worker
    const auto messages = newMessages();
    const QString name = ui->fileNameLabel->text();
    const bool grey = isGrey(paintedBox(*ui));
    if (messages.empty() && !grey)
        return Shown::Picture;
    const ScriptedDialogs::Message refusal{name + QStringLiteral(" を表示できません"),
                                           QStringLiteral("エラー")};
    // A second message, another title or a picture left in the box each rule out Refused.
    if (messages.size() == 1 && messages.front() == refusal && grey)
        return Shown::Refused;
    return Shown::Neither;
}

void Session::exportAlbum(const QString& title)
{
    // Queued before the export starts, so that the title prompt finds its answer waiting.
    dialogs.inputAnswers.push_back(title);
    if (ui->exportButton->isEnabled())
        ui->exportButton->click();
    else
        ui->exportAction->trigger();
}

QImage shownPicture(const WindowControls& ui)
{
    // Without the wait the label could still hold what it had before the worker finished.
    ui.window->waitForShownPicture();
    return ui.pictureLabel->pixmap().toImage();
}

bool isGrey(const QImage& image)
{
    // A null image has no pixel that differs and would otherwise pass as grey.
    if (image.isNull())
        return false;
    const QRgb grey = QColor(Qt::gray).rgb();
    // The mask drops the alpha byte, so only red, green and blue are compared.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != (grey & 0xFFFFFF))
                return false;
    return true;
}

} // namespace hostile
