#include "console.h"

#include "windows_files.h"

#include <QString>
#include <algorithm>
#include <optional>
#include <string>

namespace platform {

namespace {

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// Hands `data` to `write` in pieces of at most `piece` units, each call
// taking what it can, until all is written or a call writes nothing.
template <typename Unit, typename Write>
bool writeInPieces(const Unit* data, std::size_t size, std::size_t piece, Write write)
{
    std::size_t done = 0;
    while (done < size) {
        DWORD written = 0;
        const auto count = static_cast<DWORD>(std::min(size - done, piece));
        if (!write(data + done, count, &written) || written == 0)
            return false;
        done += written;
    }
    return true;
}

bool writeToConsole(HANDLE console, std::string_view text)
{
    const std::wstring wide =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdWString();
    return writeInPieces(wide.data(), wide.size(), 16384,
                         [console](const wchar_t* piece, DWORD count, DWORD* written) {
                             return WriteConsoleW(console, piece, count, written, nullptr);
                         });
}

// The code page of the console that the program was started from: its own,
// else its parent's (a program with a window has none of its own). Nothing
// without a console.
std::optional<UINT> consoleOutputCodePage()
{
    if (const UINT own = GetConsoleOutputCP(); own != 0)
        return own;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return std::nullopt;
    const UINT parents = GetConsoleOutputCP();
    FreeConsole();
    return parents != 0 ? std::optional(parents) : std::nullopt;
}

// UTF-8 text in the code page `codePage`; a character it lacks becomes the
// code page's default character.
std::string inCodePage(std::string_view text, UINT codePage)
{
    if (codePage == CP_UTF8)
        return std::string(text);
    const std::wstring wide =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdWString();
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string(text);
    std::string converted(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), converted.data(),
                        size, nullptr, nullptr);
    return converted;
}

bool writeToFile(HANDLE file, std::string_view text)
{
    return writeInPieces(text.data(), text.size(), 65536,
                         [file](const char* piece, DWORD count, DWORD* written) {
                             return WriteFile(file, piece, count, written, nullptr);
                         });
}

} // namespace

bool writeStandardOutput(std::string_view text)
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output != nullptr && output != INVALID_HANDLE_VALUE) {
        if (isConsole(output))
            return writeToConsole(output, text);
        // A pipe is read by a program of the console, which decodes what it
        // reads in the console's output code page (Windows PowerShell and
        // cmd's "more" do, and PowerShell's "> file" goes through a pipe
        // too). A file gets UTF-8.
        if (GetFileType(output) == FILE_TYPE_PIPE) {
            if (const auto codePage = consoleOutputCodePage())
                return writeToFile(output, inCodePage(text, *codePage));
        }
        return writeToFile(output, text);
    }

    // Started from a console window, the program was given no handle to it:
    // attach to the console of the process that started it and write there.
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return false;
    const windows::UniqueHandle console(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                    OPEN_EXISTING, 0, nullptr));
    const bool written = console.isOpen() && writeToConsole(console.get(), text);
    FreeConsole();
    return written;
}

} // namespace platform
