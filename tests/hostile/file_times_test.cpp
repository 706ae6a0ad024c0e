// Photos whose file time lies far outside what a camera writes. A tmpfs keeps
// any 64-bit time, so the folder is made there.

#include "hostile_support.h"
#include "support/case_name.h"

#include <QLabel>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace {

using hostile::Shown;

// The f_type that statfs reports for a tmpfs.
constexpr long tmpfsMagic = 0x01021994;

struct TimeCase
{
    const char* what;
    long long seconds; // since 1970, UTC; the tests run at UTC+9
    // Local time with an unpadded hour: second 0 is midnight UTC, hence 9:00:00, and 253402268399
    // is 14:59:59 UTC, hence 23:59:59. At the lower limit the expected label is the date alone.
    const char* label; // the date label for it
};

void PrintTo(const TimeCase& c, std::ostream* os)
{
    *os << c.what;
}

class OddFileTime : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(OddFileTime, IsShownAndExported)
{
    struct statfs fs
    {
    };
    if (statfs("/dev/shm", &fs) != 0 || fs.f_type != tmpfsMagic)
        GTEST_SKIP() << "no tmpfs at /dev/shm to keep such a file time";
    // mkdtemp overwrites the six X in place, so the string must be writable and afterwards holds
    // the real folder name.
    std::string pattern = "/dev/shm/miramido-times-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        GTEST_SKIP() << "/dev/shm cannot be written";
    const std::filesystem::path folder = pattern;
    // Removes the folder on the early returns below too. Declared before the session, it is
    // destroyed after it, so the window is gone before its files are.
    struct Cleanup
    {
        std::filesystem::path path;
        ~Cleanup() { std::filesystem::remove_all(path); }
    } cleanup{folder};

    const QByteArray jpeg = encodeImage(hostile::noisyPicture(32, 24, 1), "JPEG");
    // The unnamed stream closes at the end of this statement. The bytes must be written before the
    // time is set, because a later write would bring the mtime back to now.
    std::ofstream(folder / "odd.jpg", std::ios::binary).write(jpeg.constData(), jpeg.size());
    const timespec times[2] = {{static_cast<time_t>(GetParam().seconds), 0},
                               {static_cast<time_t>(GetParam().seconds), 0}};
    struct stat st = {};
    // A file system may clamp the time and still report success, so the value is read back and
    // compared.
    if (utimensat(AT_FDCWD, (folder / "odd.jpg").c_str(), times, 0) != 0 ||
        stat((folder / "odd.jpg").c_str(), &st) != 0 || st.st_mtim.tv_sec != times[1].tv_sec)
        GTEST_SKIP() << "the file system does not keep this time";

    hostile::Session session(QString::fromStdString((folder / "odd.jpg").native()));
    ASSERT_EQ(session.album.count(), 1);
    EXPECT_EQ(session.shown(), Shown::Picture);
    EXPECT_EQ(session.ui->dateLabel->text(), QString::fromUtf8(GetParam().label));

    session.exportAlbum();
    // shown() above has taken the earlier messages, so the last one here comes from the export.
    EXPECT_EQ(session.newMessages().back().text,
              QString::fromStdString(folder.native()) +
                  QStringLiteral("の下にshowcase を作成しました"));
    EXPECT_EQ(hostile::imageTargets(hostile::readBytes(folder / "showcase/index.html")),
              std::vector<std::string>{"odd.jpg"});
}

// Dates reach from the year 100 to 9999; a time beyond shows as the nearest
// end.
INSTANTIATE_TEST_SUITE_P(
    Times, OddFileTime,
    ::testing::Values(TimeCase{"the epoch", 0, "1970/01/01 9:00:00"},
                      TimeCase{"before 1970", -2147483648LL, "1901/12/14 5:45:52"},
                      TimeCase{"the last second of 9999", 253402268399LL, "9999/12/31 23:59:59"},
                      TimeCase{"the year 10000", 253402268400LL, "9999/12/31 23:59:59"},
                      TimeCase{"the year 20983", 600000000000LL, "9999/12/31 23:59:59"},
                      TimeCase{"before the year 100", -62200000000LL, "0100/01/01"},
                      TimeCase{"beyond any calendar", 1LL << 62, "9999/12/31 23:59:59"},
                      TimeCase{"before any calendar", -(1LL << 62), "0100/01/01"}),
    CaseName());

} // namespace
