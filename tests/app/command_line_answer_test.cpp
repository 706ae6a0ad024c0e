// The command lines that the program answers on standard output instead of
// opening its window, and those that it leaves to the window.

#include "app/command_line_answer.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLineAnswer, HelpNamesTheUsageAndBothOptions)
{
    // The list holds no program name, so a lone option is the whole command line.
    const auto help = program::answerWithoutWindow({QStringLiteral("--help")});
    ASSERT_TRUE(help);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // check: a usage line further down would give npos, not 0.
    EXPECT_EQ(help->rfind("Usage: miramido [PHOTO]\n", 0), 0u) << *help;
    EXPECT_NE(help->find("--version"), std::string::npos);
    // The help has to mention this spelling because it is how a photo of that name is opened: as
    // the window cases below show, "./--help" gets no answer.
    EXPECT_NE(help->find("./--help"), std::string::npos);
    EXPECT_EQ(help->back(), '\n');
}

TEST(CommandLineAnswer, VersionIsTheVersionBoxNumber)
{
    EXPECT_EQ(program::answerWithoutWindow({QStringLiteral("--version")}), "Miramido 1.00\n");
}

struct WindowCase
{
    const char* what;
    QStringList arguments;
};

void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.what;
}

class LeftToTheWindow : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P(LeftToTheWindow, GetsNoAnswer)
{
    EXPECT_EQ(program::answerWithoutWindow(GetParam().arguments), std::nullopt);
}

// An answer needs exactly one argument that equals an option to the letter. A second argument,
// even the other option, a trailing blank, capitals or an added "=1" leaves the line to the
// window.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, LeftToTheWindow,
    ::testing::Values(WindowCase{"no argument", {}},
                      WindowCase{"a photo", {"/photos/dsc00001.jpg"}},
                      WindowCase{"a photo called help by its path", {"./--help"}},
                      WindowCase{"a photo called version by its path", {"./--version"}},
                      WindowCase{"help and a photo", {"--help", "a.jpg"}},
                      WindowCase{"a photo and version", {"a.jpg", "--version"}},
                      WindowCase{"both options", {"--help", "--version"}},
                      WindowCase{"help with a blank", {"--help "}},
                      WindowCase{"help in capitals", {"--HELP"}}, WindowCase{"short help", {"-h"}},
                      WindowCase{"version with a value", {"--version=1"}}),
    CaseName());

} // namespace
