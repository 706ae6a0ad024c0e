/*
 * Checks that a file's stamp changes when the file or its contents do, and stays equal otherwise.
 * A table applies one change between two stamps of the same name and compares them. The other
 * tests cover a missing file and the stamp that comes with a loaded picture, which must equal one
 * taken directly from the file. All names are relative, so each test enters its own folder before
 * it asks for a stamp.
 */
#include "photo/picture.h"
#include "platform/file_stamp.h"
#include "support/case_name.h"
#include "support/test_folder.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

const QString photo = QStringLiteral("a.jpg");

// A change made to photo.jpg (64 bytes, written at a fixed time) between two
// stamps, and whether the stamps must differ.
struct StampCase
{
    const char* what;
    std::function<void(const TestFolder&)> change;
    bool differs;
};

void PrintTo(const StampCase& c, std::ostream* os)
{
    *os << c.what;
}

// Rows that pass this time again restore the modification time, so the stamp has to differ by
// something else.
const std::time_t written = localTime(2004, 5, 16, 12);

class StampAfterChange : public ::testing::TestWithParam<StampCase>
{
};

TEST_P(StampAfterChange, TellsTheFileAndItsContentsApart)
{
    TestFolder folder;
    folder.write("a.jpg", QByteArray(64, 'a'), written);
    folder.enter();
    const auto before = platform::fileStamp(photo);
    // Stops the test here if there is no stamp, since the lines below read its fields.
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->size, 64);
    EXPECT_EQ(before->modifiedSeconds, written);

    GetParam().change(folder);

    const auto after = platform::fileStamp(photo);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(*after != *before, GetParam().differs);
}

// Reading may move the access time, so that must not count. The step of a hundred nanoseconds
// leaves the whole seconds equal, so the stamp must also hold the fraction.
INSTANTIATE_TEST_SUITE_P(
    Cases, StampAfterChange,
    ::testing::Values(
        StampCase{"untouched", [](const TestFolder&) {}, false},
        StampCase{"read", [](const TestFolder& f) { static_cast<void>(f.read("a.jpg")); }, false},
        StampCase{"a later time",
                  [](const TestFolder& f) { setModified(f.path() / "a.jpg", written + 1); }, true},
        StampCase{"a hundred nanoseconds later",
                  [](const TestFolder& f) { setModified(f.path() / "a.jpg", written, 100); }, true},
        StampCase{"grown",
                  [](const TestFolder& f) { f.write("a.jpg", QByteArray(65, 'a'), written); },
                  true},
        // Rewritten whole with its time set back: only the change time tells.
        StampCase{"same size and time, other bytes",
                  [](const TestFolder& f) {
                      // The system's clock for change times moves in steps; without the pause both
                      // writes could fall into the same step and look alike.
                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
                      f.write("a.jpg", QByteArray(64, 'b'), written);
                  },
                  true},
        // Another file of the same size and time takes the name.
        StampCase{"replaced by another file",
                  [](const TestFolder& f) {
                      // Written while the old file still exists, so the two cannot share one
                      // identity on the disk. The rename then brings the new file under the old
                      // name.
                      f.write("b.jpg", QByteArray(64, 'a'), written);
                      fs::remove(f.path() / "a.jpg");
                      fs::rename(f.path() / "b.jpg", f.path() / "a.jpg");
                  },
                  true}),
    CaseName());

TEST(FileStamp, NothingForAMissingFile)
{
    TestFolder folder;
    folder.enter();
    EXPECT_FALSE(platform::fileStamp(photo).has_value());
    // Loading a missing file must report the absent stamp in its result, not throw.
    EXPECT_FALSE(photo::loadStampedPicture(photo, QSize(64, 48)).stamp.has_value());
}

TEST(FileStamp, OfALoadedPictureIsTheFilesOwn)
{
    TestFolder folder;
    folder.writeJpeg("a.jpg", written);
    folder.write("empty.jpg", QByteArray(), written);
    folder.enter();

    const auto loaded = photo::loadStampedPicture(photo, QSize(64, 48));
    EXPECT_FALSE(loaded.picture.isNull());
    EXPECT_EQ(loaded.stamp, platform::fileStamp(photo));

    // A file that gives no picture still has its stamp.
    const auto empty = photo::loadStampedPicture(QStringLiteral("empty.jpg"), QSize(64, 48));
    // Zero bytes cannot be decoded, yet the stamp is filled, so a file without a picture can still
    // be compared later.
    EXPECT_TRUE(empty.picture.isNull());
    ASSERT_TRUE(empty.stamp.has_value());
    EXPECT_EQ(empty.stamp, platform::fileStamp(QStringLiteral("empty.jpg")));
    EXPECT_EQ(empty.stamp->size, 0);
}

} // namespace
