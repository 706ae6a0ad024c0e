#include "console.h"

#include "windows_files.h"

#include <QString>
#include <algorithm>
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
    if (output != nullptr && output != INVALID_HANDLE_VALUE)
        return isConsole(output) ? writeToConsole(output, text) : writeToFile(output, text);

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
