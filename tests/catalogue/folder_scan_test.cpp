/*
 * Checks how a photo table is filled from the JPEG names in the current folder and put in order of
 * file time. The scan tests write files with chosen times into a temporary folder, enter it and
 * scan into a new table; the sort test fills a table by hand. Names decide which files get a slot
 * and how ties fall, and dates then decide the final order. Only the first photo_count slots count
 * as filled, since a scan may leave old texts in the others.
 */
#include "catalogue/folder_scan.h"
#include "platform/date_text.h"
#include "support/case_name.h"
#include "support/test_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

using catalogue::ScanResult;

struct FileSpec
{
    std::string name;
    int second; // 2004-05-16 12:00:<second>
};

// Reads no further than photo_count, as slots beyond it may still hold names from an earlier scan.
std::vector<std::string> names(const PhotoTable& table)
{
    std::vector<std::string> out;
    for (int i = 0; i < table.photo_count; ++i)
        out.push_back(table.file_name[static_cast<std::size_t>(i)].toStdString());
    return out;
}

struct ScanCase
{
    const char* what;
    std::vector<FileSpec> files;
    std::vector<std::string> expected;
};

void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.what;
}

class ScanOrder : public ::testing::TestWithParam<ScanCase>
{
};

TEST_P(ScanOrder, ListsOldestFirstAndKeepsNameOrderForTies)
{
    TestFolder folder;
    for (const FileSpec& f : GetParam().files)
        folder.write(f.name, "x", localTime(2004, 5, 16, 12, 0, f.second));
    // The scan takes no path and reads the current folder, so this has to come before it.
    folder.enter();

    PhotoTable table;
    // Leftovers in slot 0, which every case fills: the scan must clear the comment and the flag of
    // a slot that it reuses.
    table.comment[0] = QStringLiteral("left from before");
    table.out_flag[0] = 1;
    EXPECT_EQ(catalogue::scanCurrentFolder(table), ScanResult::Filled);
    EXPECT_EQ(names(table), GetParam().expected);
    EXPECT_EQ(table.photo_index, 0);
    for (int i = 0; i < table.photo_count; ++i) {
        EXPECT_TRUE(table.comment[static_cast<std::size_t>(i)].isEmpty());
        EXPECT_EQ(table.out_flag[static_cast<std::size_t>(i)], 0);
    }
}

// Times 5, 1, 3 for a, b, c come out as b, c, a. For equal times, names are compared without case,
// then by exact text, where "B.JPG" precedes "b.jpg" because capitals have lower codes. That case
// needs a file system that keeps both names apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanOrder,
    ::testing::Values(
        ScanCase{"times 05 01 03",
                 {{"a.jpg", 5}, {"b.jpg", 1}, {"c.jpg", 3}},
                 {"b.jpg", "c.jpg", "a.jpg"}},
        ScanCase{"one photo", {{"only.jpg", 0}}, {"only.jpg"}},
        ScanCase{"ties keep name order, case ignored",
                 {{"dsc3.jpg", 1}, {"DSC2.JPG", 1}, {"Dsc1.Jpg", 1}, {"early.jpg", 0}},
                 {"early.jpg", "Dsc1.Jpg", "DSC2.JPG", "dsc3.jpg"}},
        ScanCase{"names equal but for case, then exact text",
                 {{"b.jpg", 2}, {"B.JPG", 2}, {"a.jpg", 2}},
                 {"a.jpg", "B.JPG", "b.jpg"}},
        ScanCase{
            "capitals kept as listed; other names skipped",
            {{"DSC00001.JPG", 3}, {"notes.txt", 0}, {"x.jpeg", 0}, {"y.jpg.bak", 0}, {"p.jpg", 4}},
            {"DSC00001.JPG", "p.jpg"}}),
    CaseName());

TEST(Scan, SkipsFoldersAndKeepsLinksToFiles)
{
    TestFolder folder;
    folder.write("real.jpg", "x", localTime(2004, 5, 16, 9, 0, 0));
    std::filesystem::create_directory(folder.path() / "folder.jpg");
    // The link's date is its target's: both entries tie and "link.jpg" comes first by name. With
    // its own, newer date it would come last.
    std::filesystem::create_symlink("real.jpg", folder.path() / "link.jpg");
    std::filesystem::create_symlink("missing", folder.path() / "dangling.jpg");
    folder.enter();

    PhotoTable table;
    EXPECT_EQ(catalogue::scanCurrentFolder(table), ScanResult::Filled);
    EXPECT_EQ(names(table), (std::vector<std::string>{"link.jpg", "real.jpg"}));
}

TEST(Scan, EmptyFolderLeavesOldSlotsAndZeroesCounters)
{
    TestFolder folder;
    folder.write("readme.txt", "x");
    folder.enter();

    PhotoTable table;
    table.photo_count = 3;
    table.photo_index = 2;
    // The old name must survive an empty scan; the zeroed count alone marks the slot as unused.
    table.file_name[1] = QStringLiteral("old.jpg");
    EXPECT_EQ(catalogue::scanCurrentFolder(table), ScanResult::NothingFound);
    EXPECT_EQ(table.photo_count, 0);
    EXPECT_EQ(table.photo_index, 0);
    EXPECT_EQ(table.file_name[1], QStringLiteral("old.jpg"));
}

TEST(Scan, FillsAllSlotsAndTakesTheFirst201ByNameBeyondThat)
{
    // The table holds 201 photos. With 202 files, p201.jpg is the oldest but the last by name, so
    // it is dropped before the dates are sorted, and p200.jpg takes slot 0 in both runs.
    for (const int files : {201, 202}) {
        TestFolder folder;
        // Newest name first, so the sort has to reverse the listing.
        for (int i = 0; i < files; ++i)
            folder.write(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')).toStdString(),
                         "x", localTime(2004, 5, 16, 12, 0, 0) - i);
        folder.enter();

        PhotoTable table;
        EXPECT_EQ(catalogue::scanCurrentFolder(table),
                  files == 201 ? ScanResult::Filled : ScanResult::Overfilled);
        ASSERT_EQ(table.photo_count, 201);
        EXPECT_EQ(table.file_name[0], QStringLiteral("p200.jpg"));
        EXPECT_EQ(table.file_name[200], QStringLiteral("p000.jpg"));
        // Strictly less, because no two files here share a time.
        for (std::size_t i = 1; i < 201; ++i)
            EXPECT_LT(table.file_date[i - 1], table.file_date[i]);
    }
}

TEST(Scan, StoresTheLocalModificationTimeToTheSecond)
{
    TestFolder folder;
    folder.write("a.jpg", "x", localTime(2004, 5, 16, 9, 5, 3));
    folder.enter();

    PhotoTable table;
    ASSERT_EQ(catalogue::scanCurrentFolder(table), ScanResult::Filled);
    EXPECT_EQ(platform::dateTextGeneral(table.file_date[0]), QStringLiteral("2004/05/16 9:05:03"));
}

TEST(Sort, ExchangesOnlyNamesAndDatesAndNeverEqualTimes)
{
    PhotoTable table;
    // a1 and a2 share the time 1.0 and must keep the order in which they were entered.
    const std::vector<std::pair<QString, double>> entries{
        {"c", 3.0}, {"a1", 1.0}, {"b", 2.0}, {"a2", 1.0}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        table.file_name[i] = entries[i].first;
        table.file_date[i] = entries[i].second;
        table.comment[i] = QString::number(i);
    }
    // The sort takes the number of entries from the table, so the count must be set first.
    table.photo_count = static_cast<int>(entries.size());
    catalogue::sortByFileDate(table);
    EXPECT_EQ(names(table), (std::vector<std::string>{"a1", "a2", "b", "c"}));
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(table.comment[i], QString::number(i)) << "comments stay in their entries";
}

} // namespace
