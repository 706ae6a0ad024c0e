#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

namespace platform {

// Text for files goes out in the system's ANSI code page: CP932 (Shift_JIS),
// as the page declares. A character that CP932 cannot carry becomes an HTML
// numeric character reference (&#NNNNN;), so nothing is lost; but for the
// controls U+0081 to U+009F, whose references HTML reads as other
// characters: each is U+FFFD's. (U+0080 is the byte 0x80, which Shift_JIS
// reads as it.)
QByteArray toAnsi(const QString& text);

// Text read from files: UTF-8 when the whole input is valid UTF-8 (editors on
// this platform save it), otherwise CP932. A leading byte-order mark is dropped.
QString fromAnsi(const QByteArray& bytes);

// Splits text into lines at CR LF, CR or LF. A line end at the very end gives
// no empty last line; an empty text gives no lines.
QStringList splitLines(const QString& text);

// Text file for output: created or emptied, each line in CP932 and ended with
// CR LF. Every write is checked: a short write, a failed flush, to the disk
// itself at the close, or a failed close throws FileError (files.h), so a
// page that is not complete on disk is never reported as written.
class AnsiTextWriter
{
public:
    explicit AnsiTextWriter(const std::filesystem::path& path);
    // Takes over a file opened for writing.
    explicit AnsiTextWriter(std::FILE* file) noexcept : file_(file) {}
    ~AnsiTextWriter();
    AnsiTextWriter(AnsiTextWriter&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
    AnsiTextWriter& operator=(AnsiTextWriter&&) = delete;

    void writeLine(const QString& line);
    void close();

private:
    std::FILE* file_ = nullptr;
};

// Text file for input, read whole and split into lines as above. Only a
// regular file is read; anything else (a folder, a named pipe, a device)
// throws FileError at once, as a missing file does.
QStringList readTextLines(const std::filesystem::path& path);

// CP932 bytes as text, or nothing unless every byte sequence in them is a
// CP932 character.
std::optional<QString> fromCp932(QByteArrayView bytes);

// Text in CP932, or nothing when a character of it has no CP932 form.
std::optional<QByteArray> toCp932(const QString& text);

} // namespace platform
