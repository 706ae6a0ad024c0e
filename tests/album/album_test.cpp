// Opening a folder into the album, and the moves and storing of the model.

#include "album/album.h"
#include "album_fixture.h"
#include "platform/date_text.h"
#include "support/case_name.h"
#include "support/test_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

using album::Album;
using OpenResult = album::Album::OpenResult;

struct FileSpec
{
    std::string name;
    int second; // 2004-05-16 12:00:<second>
};

// Takes the names in the album's order from photos(), which stops at the count: after the
// two-photo folder, the case with one photo gives one name.
std::vector<std::string> names(const Album& album)
{
    std::vector<std::string> out;
    for (const album::Photo& photo : album.photos())
        out.push_back(photo.fileName.toStdString());
    return out;
}

struct ScanCase
{
    const char* what;
    std::vector<FileSpec> files;
    std::vector<std::string> expected;
    // Cases apply to every system unless they say otherwise; only the one with both b.jpg and
    // B.JPG narrows this.
    Systems systems = Systems::All;
};

// GoogleTest finds this overload by argument lookup and prints the case's text in messages;
// without it the struct would show as raw bytes.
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
    // Files are written in the order of the case, which for the ties is the reverse of the name
    // order, so the order of creation cannot pass for the expected one.
    for (const FileSpec& f : GetParam().files)
        folder.write(f.name, "x", localTime(2004, 5, 16, 12, 0, f.second));
    folder.enter();

    // An album that already holds a comment and a choice, and is not at its
    // first photo.
    TestFolder earlier;
    earlier.write("e1.jpg", "x", localTime(2004, 5, 1, 9, 0, 0));
    earlier.write("e2.jpg", "x", localTime(2004, 5, 1, 9, 0, 1));
    Album album;
    ASSERT_EQ(album.open(workFolder(earlier)), OpenResult::Opened);
    // This has to come before the move: it marks place 0, which the first photo of the next folder
    // will take. A comment or a false choice that outlives the second opening is then caught in
    // the loop below.
    album.storeCurrent(QStringLiteral("left from before"), false);
    ASSERT_TRUE(album.moveToNext());

    EXPECT_EQ(album.open(workFolder(folder)), OpenResult::Opened);
    EXPECT_EQ(names(album), GetParam().expected);
    // The index was 1 before this opening, which would lie past the end in the case with one
    // photo.
    EXPECT_EQ(album.currentIndex(), 0);
    for (const album::Photo& photo : album.photos()) {
        EXPECT_TRUE(photo.comment.isEmpty());
        EXPECT_TRUE(photo.included);
    }
}

// Windows holds no two names that differ in letter case alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanOrder,
    ::testing::ValuesIn(casesHere<ScanCase>(
        {ScanCase{"times 05 01 03",
                  {{"a.jpg", 5}, {"b.jpg", 1}, {"c.jpg", 3}},
                  {"b.jpg", "c.jpg", "a.jpg"}},
         ScanCase{"one photo", {{"only.jpg", 0}}, {"only.jpg"}},
         ScanCase{"ties keep name order, case ignored",
                  {{"dsc3.jpg", 1}, {"DSC2.JPG", 1}, {"Dsc1.Jpg", 1}, {"early.jpg", 0}},
                  {"early.jpg", "Dsc1.Jpg", "DSC2.JPG", "dsc3.jpg"}},
         ScanCase{"names equal but for case, then exact text",
                  {{"b.jpg", 2}, {"B.JPG", 2}, {"a.jpg", 2}},
                  {"a.jpg", "B.JPG", "b.jpg"},
                  Systems::Posix},
         // Listed p1 p2 p3 p4: p2 and p4 share a second with p3 between them.
         ScanCase{"equal times apart in the listing keep its order",
                  {{"p1.jpg", 3}, {"p2.jpg", 1}, {"p3.jpg", 2}, {"p4.jpg", 1}},
                  {"p2.jpg", "p4.jpg", "p3.jpg", "p1.jpg"}},
         // "photo.jpgx" has the short 8.3 name "PHOTO~1.JPG", which "*.jpg"
         // matches on Windows.
         ScanCase{"capitals kept as listed; other names skipped",
                  {{"DSC00001.JPG", 3},
                   {"notes.txt", 0},
                   {"x.jpeg", 0},
                   {"y.jpg.bak", 0},
                   {"photo.jpgx", 0},
                   {"p.jpg", 4}},
                  {"DSC00001.JPG", "p.jpg"}}})),
    CaseName());

TEST(Scan, ManyPhotosOfTheSameSecondKeepTheListingOrder)
{
    // Enough photos that a sort which may exchange equal times would.
    TestFolder folder;
    // One list per second, 0 to 2; joined in that order they give the expected listing.
    std::vector<std::string> expected[3];
    for (int i = 0; i < 40; ++i) {
        // Counting from 10 keeps two digits, p10 to p49, so the order by name is also the order by
        // number.
        const std::string name = "p" + std::to_string(10 + i) + ".jpg";
        // 7 leaves 1 when divided by 3, so the seconds run 0, 1, 2, 0 and so on: p10, p13 and p16
        // share second 0 with other times between them.
        const int second = (i * 7) % 3;
        folder.write(name, "x", localTime(2004, 5, 16, 12, 0, second));
        expected[second].push_back(name);
    }
    folder.enter();

    Album album;
    ASSERT_EQ(album.open(workFolder(folder)), OpenResult::Opened);
    std::vector<std::string> all;
    for (const auto& sameSecond : expected)
        all.insert(all.end(), sameSecond.begin(), sameSecond.end());
    EXPECT_EQ(names(album), all);
}

TEST(Scan, SkipsFoldersAndKeepsLinksToFiles)
{
    TestFolder folder;
    folder.write("real.jpg", "x", localTime(2004, 5, 16, 9, 0, 0));
    // The name ends like a photo's, so only its being a folder can keep it out.
    std::filesystem::create_directory(folder.path() / "folder.jpg");
    // mingw's and wine's files know no symbolic links.
    std::vector<std::string> expected{"real.jpg"};
    if (!onWindows) {
        // The relative target is resolved from the link's own folder, not from the current
        // directory.
        std::filesystem::create_symlink("real.jpg", folder.path() / "link.jpg");
        std::filesystem::create_symlink("missing", folder.path() / "dangling.jpg");
        // The link is expected first because it counts with its target's time: that ties with
        // real.jpg, and the name decides. By its own time, that of its creation just now, it would
        // come last.
        expected.insert(expected.begin(), "link.jpg");
    }
    folder.enter();

    Album album;
    EXPECT_EQ(album.open(workFolder(folder)), OpenResult::Opened);
    EXPECT_EQ(names(album), expected);
}

TEST(Scan, EmptyFolderLeavesOldPlacesAndZeroesCounters)
{
    TestFolder before;
    before.write("first.jpg", "x", localTime(2004, 5, 16, 9, 0, 0));
    before.write("old.jpg", "x", localTime(2004, 5, 16, 9, 0, 1));
    before.write("third.jpg", "x", localTime(2004, 5, 16, 9, 0, 2));
    before.enter();
    TestFolder folder;
    // A file that is no photo: the folder can be read and is not empty, yet gives NothingFound.
    folder.write("readme.txt", "x");

    Album album;
    ASSERT_EQ(album.open(workFolder(before)), OpenResult::Opened);
    // Leaves the index at 2, so that its return to 0 shows.
    album.moveToLast();
    ASSERT_EQ(album.count(), 3);
    ASSERT_EQ(album.currentIndex(), 2);
    ASSERT_EQ(album.at(1).fileName, QStringLiteral("old.jpg"));

    EXPECT_EQ(album.open(workFolder(folder)), OpenResult::NothingFound);
    EXPECT_EQ(album.count(), 0);
    EXPECT_EQ(album.currentIndex(), 0);
    // at() reaches places past the count. An opening that finds nothing resets the count and the
    // index but does not clear the photos behind them.
    EXPECT_EQ(album.at(1).fileName, QStringLiteral("old.jpg"));
}

TEST(Scan, FillsAllPlacesAndTakesTheFirst201ByNameBeyondThat)
{
    // 201 files just fill the album and count as Opened; one more gives CutToCapacity with the
    // same 201 photos.
    for (const int files : {201, 202}) {
        TestFolder folder;
        // Newest name first, so the sort has to reverse the listing.
        for (int i = 0; i < files; ++i)
            folder.write(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')).toStdString(),
                         "x", localTime(2004, 5, 16, 12, 0, 0) - i);
        folder.enter();

        Album album;
        EXPECT_EQ(album.open(workFolder(folder)),
                  files == 201 ? OpenResult::Opened : OpenResult::CutToCapacity);
        ASSERT_EQ(album.count(), 201);
        // With 202 files p201.jpg is the oldest, yet p200.jpg comes first: the cut by name happens
        // before the sort by time. Sorting first would put p201.jpg here and drop p000.jpg.
        EXPECT_EQ(album.at(0).fileName, QStringLiteral("p200.jpg"));
        EXPECT_EQ(album.at(200).fileName, QStringLiteral("p000.jpg"));
        // Strictly less, since each file is one second older than the one named before it.
        for (int i = 1; i < 201; ++i)
            EXPECT_LT(album.at(i - 1).modified, album.at(i).modified);
    }
}

TEST(Scan, StoresTheLocalModificationTimeToTheSecond)
{
    TestFolder folder;
    folder.write("a.jpg", "x", localTime(2004, 5, 16, 9, 5, 3));
    folder.enter();

    Album album;
    ASSERT_EQ(album.open(workFolder(folder)), OpenResult::Opened);
    EXPECT_EQ(platform::dateTextGeneral(album.at(0).modified),
              QStringLiteral("2004/05/16 9:05:03"));
}

// The moves and storing on the album itself, also where the window never
// calls them: on an album that holds no photo.
enum class Move
{
    Previous,
    Next,
    First,
    Last,
};

struct MoveCase
{
    const char* what;
    int photos;
    // Reached by that many moves to the next photo, so it must be below the number of photos, or 0
    // when there are none.
    int from;
    Move move;
    // Empty for first and last, whose calls are not checked for a result.
    std::optional<bool> moved; // what previous and next give
    // Also the place that the store afterwards must hit.
    int to;
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.what;
}

class AlbumMove : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(AlbumMove, GoesOrRefusesThenStoresIntoTheCurrentPlace)
{
    const MoveCase& c = GetParam();
    TestFolder folder;
    // Keeps the folder from being empty in the cases without photos; it must not count as one.
    folder.write("readme.txt", "x");
    for (int i = 0; i < c.photos; ++i)
        folder.write("p" + std::to_string(i) + ".jpg", "x", localTime(2004, 5, 16, 9, 0, i));
    folder.enter();
    Album album;
    ASSERT_EQ(album.open(workFolder(folder)),
              c.photos == 0 ? OpenResult::NothingFound : OpenResult::Opened);
    for (int i = 0; i < c.from; ++i)
        ASSERT_TRUE(album.moveToNext());

    switch (c.move) {
    case Move::Previous:
        // Reading an empty optional is undefined, so a case that lacks its expected result stops
        // here.
        ASSERT_TRUE(c.moved.has_value());
        EXPECT_EQ(album.moveToPrevious(), *c.moved);
        break;
    case Move::Next:
        ASSERT_TRUE(c.moved.has_value());
        EXPECT_EQ(album.moveToNext(), *c.moved);
        break;
    case Move::First:
        album.moveToFirst();
        break;
    case Move::Last:
        album.moveToLast();
        break;
    }
    // Stops on a wrong index, as the checks below compare each place with c.to.
    ASSERT_EQ(album.currentIndex(), c.to);

    // Stores false because untouched places hold true, so both the comment and the choice tell
    // which place was written.
    album.storeCurrent(QStringLiteral("stored"), false);
    // Storing adds no photo: in an empty album the text goes into place 0 and the count stays 0.
    EXPECT_EQ(album.count(), c.photos);
    // Every listed place and the first one past them.
    for (int i = 0; i <= c.photos; ++i) {
        const album::Photo& photo = album.at(i);
        // For "next" with 3 photos, place 1 holds the text while 0, 2 and the unlisted 3 stay
        // blank. With no photo the loop looks at place 0 alone, and that one is written.
        EXPECT_EQ(photo.comment, i == c.to ? QStringLiteral("stored") : QString()) << i;
        EXPECT_EQ(photo.included, i != c.to) << i;
    }
    EXPECT_EQ(album.current().comment, QStringLiteral("stored"));
}

// Each move is tried with room to go, at the edge and on an empty album, where the last place is 0
// and not count minus one.
INSTANTIATE_TEST_SUITE_P(
    Moves, AlbumMove,
    ::testing::Values(MoveCase{"next", 3, 0, Move::Next, true, 1},
                      MoveCase{"previous", 3, 2, Move::Previous, true, 1},
                      MoveCase{"previous at the first", 3, 0, Move::Previous, false, 0},
                      MoveCase{"next at the last", 3, 2, Move::Next, false, 2},
                      MoveCase{"first", 3, 2, Move::First, std::nullopt, 0},
                      MoveCase{"last", 3, 0, Move::Last, std::nullopt, 2},
                      MoveCase{"first on the first", 3, 0, Move::First, std::nullopt, 0},
                      MoveCase{"last on the last", 3, 2, Move::Last, std::nullopt, 2},
                      MoveCase{"previous with one photo", 1, 0, Move::Previous, false, 0},
                      MoveCase{"next with one photo", 1, 0, Move::Next, false, 0},
                      MoveCase{"previous with no photo", 0, 0, Move::Previous, false, 0},
                      MoveCase{"next with no photo", 0, 0, Move::Next, false, 0},
                      MoveCase{"first with no photo", 0, 0, Move::First, std::nullopt, 0},
                      MoveCase{"last with no photo", 0, 0, Move::Last, std::nullopt, 0}),
    CaseName());

} // namespace
