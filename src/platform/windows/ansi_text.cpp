#include "ansi_text.h"

#include "files.h"
#include "native.h"
#include "native_names.h"
#include "windows_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <io.h>

namespace platform {

namespace {

// The page's code page, whatever the system's own ANSI code page is.
constexpr UINT cp932 = 932;

// CP932 bytes as text, or nothing unless every byte sequence is a character.
std::optional<QString> decodeExactly(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    const int length = static_cast<int>(bytes.size());
    const int size =
        MultiByteToWideChar(cp932, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    QString out(size, Qt::Uninitialized);
    if (MultiByteToWideChar(cp932, MB_ERR_INVALID_CHARS, bytes.data(), length,
                            reinterpret_cast<wchar_t*>(out.data()), size) != size)
        return std::nullopt;
    return out;
}

} // namespace

// The system's converter keeps nothing between calls.
struct native::Cp932Encoder::Converters
{
};

native::Cp932Encoder::Cp932Encoder() = default;
native::Cp932Encoder::~Cp932Encoder() = default;

std::optional<QByteArray> native::Cp932Encoder::encode(QStringView text)
{
    if (text.isEmpty())
        return QByteArray();
    // The system's table gives the private characters U+F8F0 to U+F8F3 the
    // single bytes 0xA0 and 0xFD to 0xFF, which other readers of Shift_JIS
    // (browsers among them) take for no character.
    if (std::any_of(text.begin(), text.end(),
                    [](QChar ch) { return ch.unicode() >= 0xF8F0 && ch.unicode() <= 0xF8F3; }))
        return std::nullopt;
    const auto* wideText = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = static_cast<int>(text.size());
    // Without the flag, the system writes the look-alike.
    const int size = WideCharToMultiByte(cp932, WC_NO_BEST_FIT_CHARS, wideText, length, nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0)
        return std::nullopt;
    QByteArray out(size, Qt::Uninitialized);
    BOOL usedDefault = FALSE;
    if (WideCharToMultiByte(cp932, WC_NO_BEST_FIT_CHARS, wideText, length, out.data(), size,
                            nullptr, &usedDefault) != size ||
        usedDefault)
        return std::nullopt;
    return out;
}

QString native::fromCp932Replacing(QByteArrayView bytes)
{
    if (auto whole = decodeExactly(bytes))
        return *whole;
    // One character at a time; a byte that starts none is replaced, and the
    // reading goes on with the byte after it.
    QString out;
    while (!bytes.isEmpty()) {
        const auto length = std::min<qsizetype>(
            static_cast<qsizetype>(cp932CharacterLength(static_cast<uchar>(bytes.front()))),
            bytes.size());
        if (const auto character = decodeExactly(bytes.first(length))) {
            out += *character;
            bytes = bytes.sliced(length);
        } else {
            out += QChar(QChar::ReplacementCharacter);
            bytes = bytes.sliced(1);
        }
    }
    return out;
}

std::optional<QString> fromCp932(QByteArrayView bytes)
{
    return decodeExactly(bytes);
}

std::optional<std::string> native::flushToDisk(std::FILE* file)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle))
        return windows::errorText(GetLastError());
    return std::nullopt;
}

AnsiTextWriter::AnsiTextWriter(const std::filesystem::path& path)
    : file_(_wfopen(windows::systemPath(fromPath(path)).c_str(), L"wb"))
{
    if (file_ == nullptr)
        throw FileError("cannot create " + fromPath(path).toStdString() + ": " +
                        std::strerror(errno));
}

QStringList readTextLines(const std::filesystem::path& path)
{
    const std::string shown = fromPath(path).toStdString();
    // A folder does not open without backup semantics.
    const windows::UniqueHandle file(CreateFileW(windows::systemPath(fromPath(path)).c_str(),
                                                 GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                                 nullptr));
    if (!file.isOpen())
        windows::fail("cannot open " + shown, GetLastError());
    // A device name (CON, a pipe) would wait for input that never comes.
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        throw FileError("not a file: " + shown);

    QByteArray bytes;
    std::array<char, 65536> buffer{};
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            windows::fail("cannot read " + shown, GetLastError());
        if (got == 0)
            break;
        bytes.append(buffer.data(), static_cast<qsizetype>(got));
    }
    return splitLines(fromAnsi(bytes));
}

} // namespace platform
