// Where --help and --version go on Windows when the standard output is not
// the console window itself. Needs a console that takes a code page: wine
// gives one on a terminal (tests/CMakeLists.txt runs this in one).

#include "platform/console.h"

#include <QByteArray>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace {

// The text as the standard output's reader gets it: the standard output is
// a pipe, or a file, while the console's output code page is `codePage`.
QByteArray writtenThrough(bool pipe, UINT codePage, const std::string& text)
{
    const UINT previousCodePage = GetConsoleOutputCP();
    const HANDLE previousOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    EXPECT_TRUE(SetConsoleOutputCP(codePage));
    HANDLE reader = INVALID_HANDLE_VALUE;
    HANDLE writer = INVALID_HANDLE_VALUE;
    wchar_t file[MAX_PATH] = {};
    if (pipe) {
        EXPECT_TRUE(CreatePipe(&reader, &writer, nullptr, 1 << 16));
    } else {
        wchar_t folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        GetTempFileNameW(folder, L"out", 0, file);
        writer = CreateFileW(file, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    SetStdHandle(STD_OUTPUT_HANDLE, writer);
    const bool written = platform::writeStandardOutput(text);
    SetStdHandle(STD_OUTPUT_HANDLE, previousOutput);
    SetConsoleOutputCP(previousCodePage);
    CloseHandle(writer);
    EXPECT_TRUE(written);
    if (!pipe)
        reader = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    QByteArray bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(reader, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, static_cast<qsizetype>(got));
    CloseHandle(reader);
    if (!pipe)
        DeleteFileW(file);
    return bytes;
}

TEST(StandardOutput, APipeGetsTheConsolesCodePageAFileUtf8)
{
    const UINT codePage = GetConsoleOutputCP();
    if (codePage == 0 || !SetConsoleOutputCP(codePage)) {
        // Run in a console (MIRAMIDO_CONSOLE set), there must be one.
        ASSERT_EQ(std::getenv("MIRAMIDO_CONSOLE"), nullptr) << "no console that takes a code page";
        GTEST_SKIP() << "no console that takes a code page";
    }
    const std::string help = "開く(O) のダイアログ\n";
    const struct
    {
        const char* what;
        bool pipe;
        UINT codePage;
        QByteArray expected;
    } cases[] = {
        {"a pipe from a Japanese console", true, 932,
         QByteArray("\x8a\x4a\x82\xad\x28\x4f\x29\x20\x82\xcc\x83\x5f\x83\x43\x83\x41\x83\x8d"
                    "\x83\x4f\x0a")},
        {"a pipe from a UTF-8 console", true, CP_UTF8, QByteArray::fromStdString(help)},
        {"a pipe from a Latin console", true, 1252,
         QByteArray("?"
                    "?(O) ?"
                    "?????\n")},
        {"a file, whatever the console", false, 932, QByteArray::fromStdString(help)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writtenThrough(c.pipe, c.codePage, help), c.expected) << c.what;
}

} // namespace
