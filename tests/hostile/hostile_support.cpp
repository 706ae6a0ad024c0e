#include "hostile_support.h"

#include <QAction>
#include <QBuffer>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <array>
#include <cstdio>
#include <fstream>
#include <iconv.h>
#include <jpeglib.h>
#include <random>
#include <stdexcept>
#include <sys/stat.h>

namespace hostile {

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

QByteArray withApp1(const QByteArray& jpeg, const QByteArray& payload)
{
    const qsizetype length = payload.size() + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += static_cast<char>((length >> 8) & 0xFF);
    segment += static_cast<char>(length & 0xFF);
    segment += payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray exifOrientation(int orientation)
{
    QByteArray exif("Exif\0\0MM\0\x2A\0\0\0\x08", 14);
    exif += QByteArray("\0\x01", 2);                   // one entry
    exif += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // orientation, SHORT, 1 value
    exif += static_cast<char>((orientation >> 8) & 0xFF);
    exif += static_cast<char>(orientation & 0xFF);
    exif += QByteArray("\0\0", 2);     // padding of the value field
    exif += QByteArray("\0\0\0\0", 4); // no next IFD
    return exif;
}

QByteArray withFrameSize(const QByteArray& jpeg, int width, int height)
{
    QByteArray out = jpeg;
    qsizetype i = 2;
    while (i + 9 < out.size()) {
        if (static_cast<unsigned char>(out[i]) != 0xFF)
            throw std::runtime_error("no marker where one belongs");
        const auto marker = static_cast<unsigned char>(out[i + 1]);
        const int length =
            (static_cast<unsigned char>(out[i + 2]) << 8) | static_cast<unsigned char>(out[i + 3]);
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            out[i + 5] = static_cast<char>((height >> 8) & 0xFF);
            out[i + 6] = static_cast<char>(height & 0xFF);
            out[i + 7] = static_cast<char>((width >> 8) & 0xFF);
            out[i + 8] = static_cast<char>(width & 0xFF);
            return out;
        }
        i += 2 + length;
    }
    throw std::runtime_error("no frame header");
}

namespace {

std::uint32_t crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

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
    putBigEndian(out, 16, static_cast<std::uint32_t>(width));
    putBigEndian(out, 20, static_cast<std::uint32_t>(height));
    putBigEndian(out, 29, crc32(out.mid(12, 17)));
    return out;
}

QByteArray libjpegEncode(int width, int height, Layout layout)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    const bool cmyk = layout == Layout::Cmyk;
    info.input_components = cmyk ? 4 : 3;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    // Sequential, but one scan for each component.
    const std::array<jpeg_scan_info, 3> scans{
        {{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}}};
    if (layout == Layout::ScanPerComponent) {
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    if (layout == Layout::RestartEveryRow)
        info.restart_in_rows = 1;
    const bool flat = layout == Layout::FlatArithmetic;
    info.arith_code = flat ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    const int channels = info.input_components;
    std::vector<unsigned char> row(static_cast<std::size_t>(width * channels));
    while (info.next_scanline < info.image_height) {
        const auto y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &row[static_cast<std::size_t>(x * channels)];
            p[0] = flat ? 90 : static_cast<unsigned char>(x * 255 / width);
            p[1] = flat ? 90 : static_cast<unsigned char>(y * 255 / height);
            p[2] = 128;
            if (cmyk)
                p[3] = 200;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return bytes;
}

QByteArray readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

long long mtimeNs(const std::filesystem::path& file)
{
    struct stat st = {};
    if (lstat(file.c_str(), &st) != 0)
        return -1;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

Snapshot snapshot(const std::filesystem::path& root)
{
    Snapshot files;
    auto it = std::filesystem::recursive_directory_iterator(root);
    for (; it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::filesystem::path relative = it->path().lexically_relative(root);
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
        if (state.type != std::filesystem::file_type::directory)
            state.mtimeNs = mtimeNs(it->path());
        files[relative.native()] = state;
    }
    return files;
}

void PrintTo(const FileState& state, std::ostream* os)
{
    *os << "{type " << static_cast<int>(state.type) << ", " << state.bytes.size()
        << " bytes, mtime " << state.mtimeNs << "}";
}

QString decodeCp932(const QByteArray& input)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no CP932 decoder");
    QByteArray bytes = input;
    QByteArray utf8;
    char* in = bytes.data();
    std::size_t inLeft = static_cast<std::size_t>(bytes.size());
    while (inLeft > 0) {
        char buffer[4096];
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        utf8.append(buffer, out - buffer);
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            utf8 += "\xEF\xBF\xBD"; // as a browser shows a byte it cannot decode
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return QString::fromUtf8(utf8);
}

QByteArray encodeCp932(const QString& text)
{
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no CP932 encoder");
    QByteArray utf8 = text.toUtf8();
    char* in = utf8.data();
    std::size_t inLeft = static_cast<std::size_t>(utf8.size());
    QByteArray out(utf8.size() * 2 + 16, '\0');
    char* outPtr = out.data();
    std::size_t outLeft = static_cast<std::size_t>(out.size());
    const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1))
        throw std::runtime_error("text without a CP932 form");
    out.resize(outPtr - out.data());
    return out;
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
        if (c == U'%' && i + 2 < url.size() && hexValue(url[i + 1]) >= 0 &&
            hexValue(url[i + 2]) >= 0) {
            bytes += static_cast<char>(hexValue(url[i + 1]) * 16 + hexValue(url[i + 2]));
            i += 2;
            continue;
        }
        if (c == U'\\') {
            bytes += '/';
            continue;
        }
        bytes += QString::fromStdU32String(std::u32string(1, c)).toUtf8().toStdString();
    }
    return bytes;
}

} // namespace

std::vector<std::string> imageTargets(const QByteArray& page)
{
    std::vector<std::string> targets;
    const QString text = decodeCp932(page);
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
        out.append(decodeCp932(row));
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

Session::Session(const QString& commandLine, const QByteArray& templateText)
    : window(std::make_unique<MainWindow>(album, dialogs, programFolder.path())), ui(*window)
{
    programFolder.write("def_list.txt", templateText);
    window->openCommandLine(commandLine);
    window->waitForShownPicture();
}

std::vector<ScriptedDialogs::Message> Session::newMessages()
{
    std::vector<ScriptedDialogs::Message> out(
        dialogs.messages.begin() + static_cast<std::ptrdiff_t>(seen_), dialogs.messages.end());
    seen_ = dialogs.messages.size();
    return out;
}

Shown Session::shown()
{
    window->waitForShownPicture(); // its picture or its failure comes from a worker
    const auto messages = newMessages();
    const QString name = ui.fileNameLabel->text();
    const bool grey = isGrey(shownPicture(ui));
    if (messages.empty() && !grey)
        return Shown::Picture;
    const ScriptedDialogs::Message refusal{name + QStringLiteral(" を表示できません"),
                                           QStringLiteral("エラー")};
    if (messages.size() == 1 && messages.front() == refusal && grey)
        return Shown::Refused;
    return Shown::Neither;
}

void Session::exportAlbum(const QString& title)
{
    dialogs.inputAnswers.push_back(title);
    if (ui.exportButton->isEnabled())
        ui.exportButton->click();
    else
        ui.exportAction->trigger();
}

QImage shownPicture(const WindowControls& ui)
{
    ui.window->waitForShownPicture();
    return ui.pictureLabel->pixmap().toImage();
}

bool isGrey(const QImage& image)
{
    if (image.isNull())
        return false;
    const QRgb grey = QColor(Qt::gray).rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != (grey & 0xFFFFFF))
                return false;
    return true;
}

} // namespace hostile
