#include "platform/native_names.h"
#include "support/case_name.h"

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
    QString tail;
};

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

} // namespace
