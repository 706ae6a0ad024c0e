/*
 * Table tests for three text functions: one cuts the program's name off a command line, one splits
 * the remaining text into arguments, one measures how much of a path is a share or device volume.
 * Each group has a case struct that holds input and expected result, a printer that shows a
 * failing case by its description, and one parameterized test that makes a single comparison. The
 * functions get plain strings, so no process is started and no file is touched. Only the path
 * cases depend on the system the tests run on.
 */
#include "platform/native_names.h"
#include "support/case_name.h"
#include "support/system.h"

#include <gtest/gtest.h>

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The one command line that Windows gives a program, and what follows the
// program's name in it.
struct TailCase
{
    const char* what;
    QString commandLine;
    // Blanks and tabs around the rest are cut off, while those inside it stay: "m.exe\t C:\a.jpg
    // \t" gives "C:\a.jpg", but the two blanks in "C:\my  photos" are kept.
    QString tail;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the struct.
void PrintTo(const TailCase& c, std::ostream* os)
{
    *os << c.what;
}

class TextAfterProgramName : public ::testing::TestWithParam<TailCase>
{
};

TEST_P(TextAfterProgramName, KeepsTheRestAsTyped)
{
    EXPECT_EQ(platform::textAfterProgramName(GetParam().commandLine), GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextAfterProgramName,
    ::testing::Values(
        TailCase{"no arguments", "miramido.exe", ""},
        TailCase{"quoted program and blanks after it", R"("C:\Program Files\m.exe"   )", ""},
        TailCase{"plain path", R"(miramido.exe C:\photos\a.jpg)", R"(C:\photos\a.jpg)"},
        TailCase{"quoted program with blanks", R"("C:\Program Files\m.exe" C:\p\a.jpg)",
                 R"(C:\p\a.jpg)"},
        // Quotes and inner blanks stay as typed; the selection removes the quotes.
        TailCase{"quoted path", R"(m.exe "C:\my photos\a.jpg")", R"("C:\my photos\a.jpg")"},
        TailCase{"unquoted blanks", R"(m.exe C:\my  photos\a b.jpg)", R"(C:\my  photos\a b.jpg)"},
        TailCase{"tabs around", "m.exe\t C:\\a.jpg \t", "C:\\a.jpg"},
        TailCase{"argument right after the closing quote", R"("m.exe"C:\a.jpg)", R"(C:\a.jpg)"},
        TailCase{"program quote never closed", R"("C:\m.exe C:\a.jpg)", ""},
        // An ideographic space is part of a name, not a separator.
        TailCase{"ideographic space", QStringLiteral("m.exe \u3000写真\\a.jpg"),
                 QStringLiteral("\u3000写真\\a.jpg")},
        TailCase{"blanks before the program", R"(  m.exe C:\a.jpg)", R"(C:\a.jpg)"}),
    CaseName());

// A Windows command line's text split into arguments as the C runtime does.
struct SplitCase
{
    const char* what;
    QString text;
    // An empty list and a list with one empty text are different results: blanks alone give no
    // argument, while a pair of quotes with nothing between them gives an empty one.
    QStringList arguments;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.what;
}

class SplitWindowsArguments : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitWindowsArguments, SplitsAsTheCRuntime)
{
    EXPECT_EQ(platform::splitWindowsArguments(GetParam().text), GetParam().arguments);
}

// Before a double quote, each pair of backslashes becomes one, and an odd one left over makes the
// quote an ordinary character. With three, as in a\\\"b, the first two give one backslash and the
// third keeps the quote, so the result is a\"b. After an even number the quote still opens or
// closes: the two in "C:\photos\\" leave one, the quote closes, and x is an argument of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitWindowsArguments,
    ::testing::Values(
        SplitCase{"empty", "", {}}, SplitCase{"blanks only", " \t ", {}},
        SplitCase{"one path", R"(C:\photos\a.jpg)", {R"(C:\photos\a.jpg)"}},
        SplitCase{"two paths, blanks and tabs between",
                  "C:\\a.jpg  \tC:\\b.jpg ",
                  {R"(C:\a.jpg)", R"(C:\b.jpg)"}},
        SplitCase{"quoted paths as Explorer hands them",
                  R"("C:\my photos\a.jpg" "C:\my photos\b.jpg")",
                  {R"(C:\my photos\a.jpg)", R"(C:\my photos\b.jpg)"}},
        SplitCase{
            "quotes inside an argument", R"(C:\my" "photos\a.jpg)", {R"(C:\my photos\a.jpg)"}},
        SplitCase{"empty quotes are an empty argument", R"("" a)", {"", "a"}},
        SplitCase{"a quote never closed runs to the end", R"("C:\a b.jpg)", {R"(C:\a b.jpg)"}},
        // Backslashes count only before a double quote.
        SplitCase{"backslashes before a letter stay",
                  R"(\\server\share\a.jpg)",
                  {R"(\\server\share\a.jpg)"}},
        SplitCase{
            "a pair before a quote is one backslash", R"("C:\photos\\" x)", {R"(C:\photos\)", "x"}},
        SplitCase{"an odd one makes the quote a character", R"(a\"b)", {R"(a"b)"}},
        SplitCase{"three before a quote", R"(a\\\"b)", {R"(a\"b)"}},
        SplitCase{"a doubled quote within quotes", R"("a""b" c)", {R"(a"b)", "c"}},
        SplitCase{"an ideographic space is no separator",
                  QStringLiteral("\u5199\u3000\u771f"),
                  {QStringLiteral("\u5199\u3000\u771f")}}),
    CaseName());

// Where the folders of a path begin: a network share or a device path's
// volume is one whole on Windows.
struct RootCase
{
    const char* what;
    QString path;
    // Counted in characters from the start, without the separator that follows: \\server\share is
    // 2 + 6 + 1 + 5 = 14, \\?\C: is 4 + 2 = 6, and \\?\UNC\server\share is 8 + 12 = 20. Zero means
    // that the path has no such root, which includes an ordinary drive path.
    qsizetype rootLength;
    // Rows that name no system hold everywhere. The text //server/share/a.jpg needs two rows,
    // since it has a root of 14 on Windows and none on POSIX.
    Systems systems = Systems::All;
};

void PrintTo(const RootCase& c, std::ostream* os)
{
    *os << c.what;
}

class PathRootLength : public ::testing::TestWithParam<RootCase>
{
};

TEST_P(PathRootLength, CoversTheShareOrVolume)
{
    EXPECT_EQ(platform::pathRootLength(GetParam().path), GetParam().rootLength);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathRootLength,
    ::testing::ValuesIn(casesHere<RootCase>({
        RootCase{"a drive", R"(C:\photos\a.jpg)", 0},
        RootCase{"a relative path", R"(photos\a.jpg)", 0},
        RootCase{"the current drive's root", R"(\photos\a.jpg)", 0},
        RootCase{"a network share", R"(\\server\share\photos\a.jpg)", 14, Systems::Windows},
        RootCase{"a share alone", R"(\\server\share)", 14, Systems::Windows},
        RootCase{"written with slashes", "//server/share/a.jpg", 14, Systems::Windows},
        RootCase{"a server without a share", R"(\\server\)", 0},
        RootCase{"no server", R"(\\\share\a.jpg)", 0},
        RootCase{"a device path's drive", R"(\\?\C:\photos\a.jpg)", 6, Systems::Windows},
        RootCase{"a device path's share", R"(\\?\UNC\server\share\a.jpg)", 20, Systems::Windows},
        RootCase{"a device path's share in small letters", R"(\\.\unc\server\share\a.jpg)", 20,
                 Systems::Windows},
        RootCase{"a device path without a volume", R"(\\?\)", 0},
        RootCase{"a POSIX path", "//server/share/a.jpg", 0, Systems::Posix},
    })),
    CaseName());

} // namespace
