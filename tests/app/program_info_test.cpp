// The version as the program writes it, from the project's version.

#include "program_info.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

namespace {

struct VersionCase
{
    const char* what;
    int major;
    int minor;
    const char* written;
};

void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << c.what;
}

class VersionNumber : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(VersionNumber, WritesTheMinorNumberInTwoDigits)
{
    // Compared as a std::string, so the check is on the characters and not on the pointer in the
    // case.
    EXPECT_EQ(program::versionNumber(GetParam().major, GetParam().minor).toStdString(),
              GetParam().written);
}

// The minor number is padded with a zero, so 1 and 5 give "1.05", which can't be read as minor 50.
// The major number is written as it is: 10 and 1 give "10.01".
INSTANTIATE_TEST_SUITE_P(Cases, VersionNumber,
                         ::testing::Values(VersionCase{"first release", 1, 0, "1.00"},
                                           VersionCase{"one digit minor", 1, 5, "1.05"},
                                           VersionCase{"two digit minor", 2, 12, "2.12"},
                                           VersionCase{"two digit major", 10, 1, "10.01"}),
                         CaseName());

} // namespace
