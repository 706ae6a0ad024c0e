// The journal of a work folder: its text, what it gives back to an album, the
// file it lives in, and what it does with files it cannot read.

#include "album/album.h"
#include "album/journal.h"
#include "album_fixture.h"
#include "platform/date_text.h"
#include "support/case_name.h"
#include "support/test_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using album::JournalEntry;

// Photos with these names, a minute apart in this order, opened in `album`.
void openAlbum(album::Album& album, const TestFolder& folder, const std::vector<std::string>& names)
{
    // The index becomes the minute, so the third name is dated 09:02 on 16 May 2004. The hour
    // stays nine for each photo, which journalFor relies on when it makes up a file of another
    // time.
    for (std::size_t i = 0; i < names.size(); ++i)
        folder.writeJpeg(names[i], localTime(2004, 5, 16, 9, static_cast<int>(i)));
    // A fatal assertion in a helper returns from the helper only, so the calling test goes on
    // after it. Results other than FolderUnavailable pass here; tests that need exactly Opened
    // check it themselves.
    ASSERT_NE(album.open(workFolder(folder)), album::Album::OpenResult::FolderUnavailable);
}

// Gives one entry for each photo in album order, also for those nobody touched, while
// album::journalEntries leaves those out. The file is left empty, so a comparison looks at name,
// comment and choice alone.
std::vector<JournalEntry> entriesOf(const album::Album& album)
{
    std::vector<JournalEntry> entries;
    for (const album::Photo& photo : album.photos())
        entries.push_back({photo.fileName, photo.comment, photo.included, std::nullopt});
    return entries;
}

// What entries say of their photos, without the files they were typed for.
std::vector<JournalEntry> typed(std::vector<JournalEntry> entries)
{
    // The entries come by value, so the caller's own keep their files. Entries read back from a
    // written journal carry size and time, which the expected ones in the tests do not; without
    // this reset the two would not compare equal.
    for (JournalEntry& entry : entries)
        entry.file.reset();
    return entries;
}

// ---- The text --------------------------------------------------------------

struct TextCase
{
    const char* what;
    // Serves both as the input of journalText and as the expected result of parseJournal, so
    // order, volumes and absent files must survive the round trip too.
    std::vector<album::JournalSet> sets;
};

// GoogleTest finds PrintTo by the namespace of the argument's type, so it has to stand in the same
// namespace as TextCase. Without it a failure would show the raw bytes of the case instead of its
// description.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.what;
}

std::vector<album::JournalSet> manyPhotos()
{
    // An album filled to its capacity. For i = 7 the entry is DSC00007.JPG, included since 7 % 3
    // is 1, with a size of 4,000,000,007. Photos 0, 3, 6 and so on are left out. The sizes lie
    // above the largest signed 32-bit number, so a reader that narrowed them would fail the
    // comparison.
    std::vector<JournalEntry> entries;
    for (int i = 0; i < album::Album::capacity; ++i)
        entries.push_back({QStringLiteral("DSC%1.JPG").arg(i, 5, 10, QLatin1Char('0')),
                           QStringLiteral("写真 %1").arg(i), i % 3 != 0,
                           album::JournalFile{4'000'000'000LL + i, "2004-05-16T09:00:00"}});
    return {{QStringLiteral("1A2B-3C4D"), entries}};
}

// Builds as many sets as a journal keeps, each with one photo of the same name and time. They
// differ in the comment and in the size, which runs from 0 upward, so a parser that merged sets by
// photo name or changed their order would be noticed.
std::vector<album::JournalSet> manyCards()
{
    std::vector<album::JournalSet> sets;
    for (std::size_t i = 0; i < album::journalSetLimit; ++i)
        sets.push_back(
            {QString(),
             {{QStringLiteral("IMG_0001.JPG"), QStringLiteral("card %1").arg(i), true,
               album::JournalFile{static_cast<std::int64_t>(i), "2026-12-14T10:00:00"}}}});
    return sets;
}

class JournalText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(JournalText, ReadsBackAsWritten)
{
    const TextCase& c = GetParam();
    // The folder name holds quotes, a space and Japanese letters, so the folder field has to be
    // escaped and encoded as carefully as the comments.
    const QString folder = QStringLiteral("/home/ユーザー/写真 \"2004\"");
    const QByteArray text = album::journalText(folder, c.sets);

    QString problem;
    const auto parsed = album::parseJournal(text, problem);
    // Has to be a fatal assertion, since the lines after it dereference the result. The text the
    // parser left in `problem` then says why it refused.
    ASSERT_TRUE(parsed.has_value()) << problem.toStdString();
    EXPECT_EQ(parsed->folder, folder);
    EXPECT_EQ(parsed->sets, c.sets);

    // The documented frame, as another program would read it.
    const QJsonObject root = QJsonDocument::fromJson(text).object();
    // Read with Qt's own JSON classes and not with parseJournal: a writer and a parser that were
    // wrong in the same way would still agree with each other, but not with this.
    EXPECT_EQ(root.value(QStringLiteral("format")).toString(), QStringLiteral("Miramido journal"));
    EXPECT_EQ(root.value(QStringLiteral("version")).toInt(), 2);
}

// The character case mixes what JSON must escape (quotes, backslashes, line ends, a control
// character) with a character outside the 16-bit range and the line separator U+2028. The left-out
// case uses "x" and "y" as times, so the text of a time is expected back as it was, even when it
// is no date. A size of 0 must also come back as a size and not as an absent file.
INSTANTIATE_TEST_SUITE_P(
    Cases, JournalText,
    ::testing::Values(
        TextCase{"nothing", {}},
        TextCase{"every kind of character",
                 {{QString(),
                   {{QStringLiteral("DSC 0001 あ.JPG"),
                     QStringLiteral("\"quotes\" \\back\\ <b>&amp;</b>\r\nline\ttab \x01 "
                                    "日本語 ｶﾅ 😀 \u2028 end"),
                     true, album::JournalFile{1, "2004-05-16T09:00:00"}}}}}},
        TextCase{"left out without and with a comment",
                 {{QString(),
                   {{QStringLiteral("a.jpg"), QString(), false, album::JournalFile{0, "x"}},
                    {QStringLiteral("b.jpg"), QStringLiteral("b"), false,
                     album::JournalFile{2, "y"}}}}}},
        TextCase{
            "entries by name alone, as the first version kept them",
            {{QString(), {{QStringLiteral("a.jpg"), QStringLiteral("a"), true, std::nullopt}}}}},
        TextCase{"a full album on a volume", manyPhotos()},
        TextCase{"as many cards as are kept", manyCards()}),
    CaseName());

TEST(JournalEntries, HoldOnlyPhotosThatDifferFromANewOneWithTheirFiles)
{
    // The 59 seconds are there to show that the time is kept to the second: an OLE date is a
    // fraction of a day, and a conversion that cut instead of rounding could give 58.
    const platform::OleDate nine = platform::toOleDate({2004, 5, 16, 9, 0, 59});
    // The first photo has no comment and is included, just as a newly opened one, so it must yield
    // no entry. The second differs by its comment alone, the third by its choice alone.
    const std::vector<album::Photo> photos{
        {QStringLiteral("a.jpg"), nine, QString(), true, 10},
        {QStringLiteral("b.jpg"), nine, QStringLiteral("b"), true, 20},
        {QStringLiteral("c.jpg"), 0, QString(), false, 5'000'000'000LL},
    };
    // The date 0 of the third photo is the start of the OLE calendar, midnight of 30 December
    // 1899, and is written as that time instead of being treated as missing. Its size needs more
    // than 32 bits.
    EXPECT_EQ(
        album::journalEntries(photos),
        (std::vector<JournalEntry>{{QStringLiteral("b.jpg"), QStringLiteral("b"), true,
                                    album::JournalFile{20, "2004-05-16T09:00:59"}},
                                   {QStringLiteral("c.jpg"), QString(), false,
                                    album::JournalFile{5'000'000'000LL, "1899-12-30T00:00:00"}}}));
}

// A journal as the first version wrote it: photos by name alone.
TEST(JournalText, OfTheFirstVersionReadsAsOneSetByName)
{
    // Kept as literal text because journalText writes version 2 and cannot produce this form. The
    // photos stand directly under the root here, with neither sets nor volume, size or time.
    const QByteArray text = R"({
    "folder": "/home/user/photos",
    "format": "Miramido journal",
    "photos": [
        { "comment": "海", "file": "DSC00002.JPG", "included": true },
        { "comment": "", "file": "DSC00003.JPG", "included": false }
    ],
    "version": 1
})";
    QString problem;
    const auto parsed = album::parseJournal(text, problem);
    ASSERT_TRUE(parsed.has_value()) << problem.toStdString();
    EXPECT_EQ(parsed->folder, QStringLiteral("/home/user/photos"));
    // The flat list becomes a single set with an empty volume, and each entry has no file. Having
    // no file is what later lets these entries match by name alone.
    EXPECT_EQ(parsed->sets,
              (std::vector<album::JournalSet>{
                  {QString(),
                   {{QStringLiteral("DSC00002.JPG"), QStringLiteral("海"), true, std::nullopt},
                    {QStringLiteral("DSC00003.JPG"), QString(), false, std::nullopt}}}}));
}

// ---- Restoring -------------------------------------------------------------

// The file an entry was typed for, beside the listed photo of its name.
enum class TypedFor
{
    NameAlone, // as the first version kept it
    // The size and time are taken over from the listed photo unchanged.
    SameFile,
    // One byte larger than the listed photo, with the same time, so that the size alone decides.
    OtherSize,
    // One hour later than the listed photo, 10 instead of 9, with the same size, so that the time
    // alone decides.
    OtherTime,
};

// The defaults make the short form in the cases below: a name, a comment and a choice give an
// included or left-out entry that is bound to no file.
struct Typed
{
    QString fileName;
    QString comment;
    bool included = true;
    TypedFor file = TypedFor::NameAlone;
};

// The first two checks ask about the journal before anything is restored; `album` is compared
// after restoring and therefore names untouched photos as well.
struct RestoreCase
{
    const char* what;
    std::vector<std::string> listed; // on disk now, album order
    std::vector<Typed> journal;      // what the journal holds
    bool offered;                    // whether the question is asked
    int restorable;                  // photos that would get something back
    std::vector<JournalEntry> album; // every listed photo afterwards
};

// The journal's entries for `typed`, beside the photos of `album`.
std::vector<JournalEntry> journalFor(const std::vector<Typed>& typed, const album::Album& album)
{
    // Turns the short form of a case into real entries. It can only run once the album is open,
    // because sizes and times come from the files as they were just listed.
    std::vector<JournalEntry> entries;
    for (const Typed& t : typed) {
        JournalEntry entry{t.fileName, t.comment, t.included, std::nullopt};
        const auto photo =
            std::find_if(album.photos().begin(), album.photos().end(), [&t](const album::Photo& p) {
                // Letter case is ignored so that an entry for A.JPG can take the size and time of
                // the listed a.jpg. That is how a case describes the same file under a name from
                // before a renaming.
                return p.fileName.compare(t.fileName, Qt::CaseInsensitive) == 0;
            });
        // An entry whose name is not listed at all has no size or time to borrow and stays one by
        // name alone, whatever the case asked for.
        if (t.file != TypedFor::NameAlone && photo != album.photos().end()) {
            entry.file = album::journalFile(*photo);
            if (t.file == TypedFor::OtherSize)
                entry.file->size += 1;
            // Works because openAlbum dates its photos at nine o'clock: 2004-05-16T09:00:00
            // becomes 2004-05-16T10:00:00. With another hour there the replacement would find
            // nothing, and the entry would wrongly describe the same file.
            if (t.file == TypedFor::OtherTime)
                entry.file->modified.replace(QStringLiteral("T09:"), QStringLiteral("T10:"));
        }
        entries.push_back(entry);
    }
    return entries;
}

void PrintTo(const RestoreCase& c, std::ostream* os)
{
    *os << c.what;
}

class RestoreJournal : public ::testing::TestWithParam<RestoreCase>
{
};

TEST_P(RestoreJournal, GivesBackWhatBelongsToTheFilesItWasTypedFor)
{
    const RestoreCase& c = GetParam();
    TestFolder folder;
    folder.enter();
    album::Album album;
    openAlbum(album, folder, c.listed);
    // Comes after openAlbum, whose listing supplies the sizes and times, and before
    // restoreJournal, which changes the album's photos.
    const std::vector<JournalEntry> journal = journalFor(c.journal, album);

    // Both questions are put before restoring. Afterwards the photos already hold what the journal
    // offers, and asking then would test something else.
    EXPECT_EQ(album::offersSomething(journal, album.photos()), c.offered);
    EXPECT_EQ(album::restorableCount(journal, album.photos()), c.restorable);
    album::restoreJournal(album, journal);
    EXPECT_EQ(entriesOf(album), c.album);
}

const QString aJpg = QStringLiteral("a.jpg");
const QString bJpg = QStringLiteral("b.jpg");
const QString cJpg = QStringLiteral("c.jpg");

// Together the cases fix the matching. An entry with a file counts when size and time agree, even
// if the name differs in letter case. An entry without one needs the exact name. When a name
// stands twice, the first usable entry wins: an entry for a file of another time is passed over
// for the second, while of two by name alone the first is taken. In the case of one changed file,
// a.jpg matches and b.jpg is a byte off, so the count is 1 and b.jpg stays empty and included.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreJournal,
    ::testing::Values(
        // A lower-case renaming cut short: the journal kept the names from
        // before it.
        RestoreCase{"the same files under their names in other letter case",
                    {"a.jpg", "b.jpg"},
                    {{QStringLiteral("A.JPG"), QStringLiteral("A"), true, TypedFor::SameFile},
                     {QStringLiteral("B.jpg"), QString(), false, TypedFor::SameFile}},
                    true,
                    2,
                    {{aJpg, QStringLiteral("A"), true}, {bJpg, QString(), false}}},
        RestoreCase{"names in other letter case, by name alone or of another file",
                    {"a.jpg", "b.jpg"},
                    {{QStringLiteral("A.JPG"), QStringLiteral("A"), true, TypedFor::NameAlone},
                     {QStringLiteral("B.JPG"), QStringLiteral("B"), true, TypedFor::OtherSize}},
                    false,
                    0,
                    {{aJpg, QString(), true}, {bJpg, QString(), true}}},
        RestoreCase{"the same files",
                    {"a.jpg", "b.jpg"},
                    {{aJpg, QStringLiteral("A"), true, TypedFor::SameFile},
                     {bJpg, QString(), false, TypedFor::SameFile}},
                    true,
                    2,
                    {{aJpg, QStringLiteral("A"), true}, {bJpg, QString(), false}}},
        RestoreCase{"the same names, files of another size",
                    {"a.jpg", "b.jpg"},
                    {{aJpg, QStringLiteral("A"), true, TypedFor::OtherSize},
                     {bJpg, QString(), false, TypedFor::OtherSize}},
                    false,
                    0,
                    {{aJpg, QString(), true}, {bJpg, QString(), true}}},
        RestoreCase{"the same names, files of another time",
                    {"a.jpg", "b.jpg"},
                    {{aJpg, QStringLiteral("A"), true, TypedFor::OtherTime},
                     {bJpg, QString(), false, TypedFor::OtherTime}},
                    false,
                    0,
                    {{aJpg, QString(), true}, {bJpg, QString(), true}}},
        RestoreCase{"one file changed under its name",
                    {"a.jpg", "b.jpg"},
                    {{aJpg, QStringLiteral("A"), true, TypedFor::SameFile},
                     {bJpg, QStringLiteral("B"), false, TypedFor::OtherSize}},
                    true,
                    1,
                    {{aJpg, QStringLiteral("A"), true}, {bJpg, QString(), true}}},
        RestoreCase{"a name twice: the entry for the file counts",
                    {"a.jpg"},
                    {{aJpg, QStringLiteral("another card's"), true, TypedFor::OtherTime},
                     {aJpg, QStringLiteral("this file's"), false, TypedFor::SameFile}},
                    true,
                    1,
                    {{aJpg, QStringLiteral("this file's"), false}}},
        RestoreCase{
            "same names, by name alone",
            {"a.jpg", "b.jpg", "c.jpg"},
            {{aJpg, QStringLiteral("A"), true}, {cJpg, QString(), false}},
            true,
            2,
            {{aJpg, QStringLiteral("A"), true}, {bJpg, QString(), true}, {cJpg, QString(), false}}},
        RestoreCase{"names gone",
                    {"a.jpg"},
                    {{bJpg, QStringLiteral("B"), false}, {cJpg, QStringLiteral("C"), true}},
                    false,
                    0,
                    {{aJpg, QString(), true}}},
        RestoreCase{
            "new names start empty and included",
            {"a.jpg", "b.jpg", "c.jpg"},
            {{bJpg, QStringLiteral("B"), false}},
            true,
            1,
            {{aJpg, QString(), true}, {bJpg, QStringLiteral("B"), false}, {cJpg, QString(), true}}},
        RestoreCase{"names lowered elsewhere are other names",
                    {"a.jpg"},
                    {{QStringLiteral("A.JPG"), QStringLiteral("A"), false}},
                    false,
                    0,
                    {{aJpg, QString(), true}}},
        RestoreCase{"an entry that changes nothing offers nothing",
                    {"a.jpg"},
                    {{aJpg, QString(), true}},
                    false,
                    0,
                    {{aJpg, QString(), true}}},
        RestoreCase{
            "a name twice: the first counts",
            {"a.jpg"},
            {{aJpg, QStringLiteral("first"), true}, {aJpg, QStringLiteral("second"), false}},
            true,
            1,
            {{aJpg, QStringLiteral("first"), true}}}),
    CaseName());

// ---- The file ----------------------------------------------------------------

// A work folder with photos and a data folder for its journal.
class JournalFile : public ::testing::Test
{
protected:
    // The photos and the journals live in separate folders, so that a test can show that keeping a
    // journal adds nothing beside the photos.
    TestFolder photos;
    TestFolder data;
    // Stands for the program's album in every test of this fixture. The helper nextRun matches
    // against its photos as they are at that moment, so a test that changes or reopens it changes
    // what a later run is asked about.
    album::Album album;

    // A folder below the data folder that SetUp does not create. Tests that place a journal by
    // hand make it first; the others leave that to the journal.
    QString journalFolder() const { return data.qpath() + QStringLiteral("/journals"); }

    void SetUp() override
    {
        photos.enter();
        openAlbum(album, photos, {"DSC00001.JPG", "DSC00002.JPG", "DSC00003.JPG"});
    }

    // What a later run finds in the journal of `folder` for the album's photos.
    std::vector<JournalEntry> nextRun(const QString& folder)
    {
        // A new Journal has no memory of the earlier one, so what it returns comes from the file.
        // The earlier journal must have been flushed or destroyed before this is called, or its
        // last write may still be pending. Opening can also set a bad file aside, which one test
        // below uses on purpose.
        album::Journal later(journalFolder());
        return later.open(folder, album.photos());
    }
};

TEST_F(JournalFile, KeepsTheNewestForTheNextRunAndOnlyWhatChanged)
{
    std::vector<JournalEntry> expected;
    {
        album::Journal journal(journalFolder());
        EXPECT_TRUE(journal.open(photos.qpath(), album.photos()).empty());
        EXPECT_FALSE(journal.keep(album.photos())) << "nothing differs from a new album";
        // Twenty texts for the first photo in quick succession, with no flush between them. Each
        // differs from the one before, so each keep reports something to write, but only "typed
        // 20" may be found later.
        for (int i = 1; i <= 20; ++i) {
            album.storeCurrent(QStringLiteral("typed %1").arg(i), true);
            EXPECT_TRUE(journal.keep(album.photos()));
        }
        album.moveToLast();
        // An empty comment with the photo left out: the choice alone must be enough to count as a
        // change.
        album.storeCurrent(QString(), false);
        EXPECT_TRUE(journal.keep(album.photos()));
        EXPECT_FALSE(journal.keep(album.photos())) << "a store that changes nothing";
        // Taken inside the block while the album holds the final state: the first photo with
        // "typed 20" and the last one left out. The untouched second photo yields nothing, hence
        // the two entries checked below.
        expected = album::journalEntries(album.photos());
        // No flush: going away writes what is pending.
    }
    EXPECT_EQ(nextRun(photos.qpath()), expected);
    EXPECT_EQ(expected.size(), 2U);
}

TEST_F(JournalFile, LivesInTheDataFolderForTheUserAlone)
{
    album::Journal journal(journalFolder());
    journal.open(photos.qpath(), album.photos());
    album.storeCurrent(QStringLiteral("x"), true);
    journal.keep(album.photos());
    // The file is written by now at the latest. Without the flush the checks of its place and
    // permissions could run before it exists.
    journal.flush();

    EXPECT_EQ(QFileInfo(journal.path()).absolutePath(),
              QFileInfo(journalFolder()).absoluteFilePath());
    EXPECT_EQ(entries(photos.path()),
              (std::vector<std::string>{"DSC00001.JPG", "DSC00002.JPG", "DSC00003.JPG"}))
        << "nothing lands in the photo folder";
    // The permissions below are those of POSIX systems: reading and writing for the owner on the
    // file, and for the folder also the right to enter it, with nothing for group or others.
    if (onWindows)
        return;
    EXPECT_EQ(fs::status(journal.path().toStdString()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(journalFolder().toStdString()).permissions(), fs::perms::owner_all);
}

TEST_F(JournalFile, ForgettingRemovesIt)
{
    album::Journal journal(journalFolder());
    journal.open(photos.qpath(), album.photos());
    album.storeCurrent(QStringLiteral("x"), false);
    journal.keep(album.photos());
    // Called with no flush after the keep, so that a write may still be pending. Forgetting has to
    // win over it; a late write would bring the file back.
    journal.forget();
    journal.flush();
    EXPECT_FALSE(QFile::exists(journal.path()));
    EXPECT_TRUE(nextRun(photos.qpath()).empty());
}

TEST_F(JournalFile, FollowsTheLowerCaseRenaming)
{
    album::Journal journal(journalFolder());
    journal.open(photos.qpath(), album.photos());
    album.storeCurrent(QStringLiteral("one"), true);
    album.moveToNext();
    album.storeCurrent(QString(), false);
    journal.keep(album.photos());

    // An empty result means that the renaming succeeded.
    ASSERT_FALSE(album.lowerCaseFileNames().has_value());
    // The renaming changed the names in the album, not in the journal. This keep hands the lowered
    // names over, so that the file matches what now lies in the folder.
    journal.keep(album.photos());
    journal.flush();

    // A second album reads the folder afresh, so that the comments found in it can only have come
    // from the journal and not from what was typed into `album`.
    album::Album reopened;
    ASSERT_EQ(reopened.open(workFolder(photos)), album::Album::OpenResult::Opened);
    const std::vector<JournalEntry> kept = nextRun(photos.qpath());
    ASSERT_TRUE(album::offersSomething(kept, reopened.photos()));
    album::restoreJournal(reopened, kept);
    // The third photo was never typed for and has no entry of its own, yet it appears here because
    // entriesOf lists the whole album.
    EXPECT_EQ(
        entriesOf(reopened),
        (std::vector<JournalEntry>{{QStringLiteral("dsc00001.jpg"), QStringLiteral("one"), true},
                                   {QStringLiteral("dsc00002.jpg"), QString(), false},
                                   {QStringLiteral("dsc00003.jpg"), QString(), true}}));
}

TEST_F(JournalFile, BelongsToTheCanonicalFolder)
{
    if (onWindows)
        GTEST_SKIP() << "symbolic links need privileges on Windows";
    TestFolder elsewhere;
    // The link lies outside the photo folder, so the two paths share no part that could make them
    // look alike; only resolving the link shows that they are one folder.
    const fs::path link = elsewhere.path() / "link";
    fs::create_directory_symlink(photos.path(), link);
    {
        album::Journal journal(journalFolder());
        journal.open(QString::fromStdString(link.string()), album.photos());
        album.storeCurrent(QStringLiteral("through the link"), true);
        journal.keep(album.photos());
    }
    EXPECT_EQ(nextRun(photos.qpath()).size(), 1U) << "the link and the folder share one journal";

    // A moved folder is another folder.
    const fs::path moved = elsewhere.path() / "moved";
    // The files keep their names, sizes and times in the move, so only the new path can be the
    // reason that nothing is found.
    fs::rename(photos.path(), moved);
    EXPECT_TRUE(nextRun(QString::fromStdString(moved.string())).empty());
    // Puts the folder back at the path that `photos` knows it by.
    fs::rename(moved, photos.path());
}

TEST_F(JournalFile, IsFoundUnderEverySpellingOfItsFolder)
{
    struct Spelling
    {
        const char* what;
        Systems systems;
        std::function<std::optional<fs::path>(const fs::path&)> spell;
    };
    const std::vector<Spelling> spellings = casesHere<Spelling>({
        {"other letter case", Systems::Windows,
         [](const fs::path& f) -> std::optional<fs::path> {
             return fs::path(QString::fromStdWString(f.wstring()).toUpper().toStdWString());
         }},
        {"the short 8.3 form", Systems::Windows,
         [](const fs::path& f) -> std::optional<fs::path> {
             // Only a spelling of its own shows anything.
             const auto shortName = shortPath(f);
             // A volume may hold no separate short name. Giving nothing then makes the assertion
             // in the loop fail, where the long name would have passed without testing a second
             // spelling.
             return shortName && shortName->filename() != f.filename() ? shortName : std::nullopt;
         }},
        {"a dot folder", Systems::All,
         [](const fs::path& f) -> std::optional<fs::path> { return f / "."; }},
    });
    for (const Spelling& spelling : spellings) {
        const std::optional<fs::path> spelled = spelling.spell(photos.path());
        ASSERT_TRUE(spelled) << spelling.what;
        {
            album::Journal journal(journalFolder());
            journal.open(QString::fromStdWString(spelled->wstring()), album.photos());
            // The comment is the description of the spelling and so differs in each round. A
            // journal left by the round before would therefore not pass for the one written now.
            album.storeCurrent(QString::fromUtf8(spelling.what), true);
            journal.keep(album.photos());
        }
        const std::vector<JournalEntry> kept = nextRun(photos.qpath());
        // Exactly one entry, read through the plain path: the write under the other spelling went
        // into the same journal.
        ASSERT_EQ(kept.size(), 1U) << spelling.what;
        EXPECT_EQ(kept.front().comment, QString::fromUtf8(spelling.what));
    }
}

// Earlier versions named a journal after Qt's canonical path of its folder:
// on Windows, the folder as it was spelled. Such a journal is still found,
// and moves under the current key once written.
TEST_F(JournalFile, AJournalOfAnEarlierVersionIsStillFound)
{
    // Builds the file name from the path Qt gives, as opposed to album::canonicalFolder, which
    // supplies the current key further down. Where both give the same text, the two names are one
    // file and the test still holds.
    const QString earlierFolder = QFileInfo(photos.qpath()).canonicalFilePath();
    const QString earlierPath = album::journalPath(journalFolder(), earlierFolder);
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    {
        QFile file(earlierPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The entry has no file, as an earlier version kept it, so it is found by name. The block
        // closes the file before the journal opens it, which also brings the buffered text to the
        // disk.
        file.write(album::journalText(
            earlierFolder,
            {{QString(), {{QStringLiteral("DSC00002.JPG"), QStringLiteral("kept"), false}}}}));
    }
    const std::vector<JournalEntry> expected{
        {QStringLiteral("DSC00002.JPG"), QStringLiteral("kept"), false}};
    {
        album::Journal journal(journalFolder());
        ASSERT_EQ(journal.open(photos.qpath(), album.photos()), expected);
        // The journal is written from what the album holds. Without restoring first, the keep
        // below would store only the new comment, and the older entry would be lost.
        album::restoreJournal(album, expected);
        album.storeCurrent(QStringLiteral("new"), true);
        journal.keep(album.photos());
    }
    const std::vector<JournalEntry> now{
        {QStringLiteral("DSC00001.JPG"), QStringLiteral("new"), true},
        {QStringLiteral("DSC00002.JPG"), QStringLiteral("kept"), false}};
    // The entries were expected without files, but once written from the album they carry the size
    // and time of their photos, so these are taken off before comparing.
    EXPECT_EQ(typed(nextRun(photos.qpath())), now);
    // One journal for the folder, wherever it was found.
    EXPECT_EQ(QDir(journalFolder()).entryList(QDir::Files),
              QStringList{QFileInfo(album::journalPath(journalFolder(),
                                                       album::canonicalFolder(photos.qpath())))
                              .fileName()});

    // Forgotten when read under the earlier key, it is gone for good.
    QFile::remove(album::journalPath(journalFolder(), album::canonicalFolder(photos.qpath())));
    {
        // The second half starts over: the journal under the current key was just removed, and
        // only one under the earlier key is put back. Forgetting must then remove the file that
        // was read, not just the one that would have been written.
        QFile file(earlierPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(album::journalText(earlierFolder, {{QString(), expected}}));
    }
    album::Journal journal(journalFolder());
    ASSERT_FALSE(journal.open(photos.qpath(), album.photos()).empty());
    journal.forget();
    journal.flush();
    EXPECT_TRUE(nextRun(photos.qpath()).empty());
}

TEST_F(JournalFile, DataFolderThatCannotBeWrittenIsNoObstacle)
{
    // A file where the data folder should be: not even the superuser gets past it.
    data.write("blocked", "a file");
    album::Journal journal(data.qpath() + QStringLiteral("/blocked/journals"));
    ::testing::internal::CaptureStderr();
    journal.open(photos.qpath(), album.photos());
    // Each round stores another text, so each keep has something new to write and the failure can
    // occur more than once.
    for (int i = 0; i < 3; ++i) {
        album.storeCurrent(QString::number(i), true);
        journal.keep(album.photos());
    }
    journal.flush();
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Counts line ends: one line in the log for the whole run, however many of the writes failed.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("journal"), std::string::npos) << log;
}

// A write that fails leaves the journal as it was, so the next keep writes
// again, also when nothing changed; the writer says how each write went.
TEST_F(JournalFile, AFailedWriteIsTriedAgainAtTheNextKeep)
{
    // A file where the data folder should be: not even the superuser gets past it.
    data.write("blocked", "a file");
    const QString blockedFolder = data.qpath() + QStringLiteral("/blocked/journals");
    // Guards `problems`, since the callback may add to it from another thread than the test's. The
    // test takes the same lock before it reads the list at the end.
    std::mutex mutex;
    std::vector<QString> problems;
    // Receives one call for each write that ended: with a text when it failed and an empty one
    // when it succeeded. The first argument is not needed here.
    album::Journal journal(blockedFolder, [&](const QString&, const QString& problem) {
        const std::lock_guard lock(mutex);
        problems.push_back(problem);
    });
    ::testing::internal::CaptureStderr();
    journal.open(photos.qpath(), album.photos());
    album.storeCurrent(QStringLiteral("kept"), true);
    EXPECT_TRUE(journal.keep(album.photos()));
    // Waits for the outcome. Without it the next keep could come before the failure is known and
    // would find nothing to do.
    journal.flush();
    EXPECT_TRUE(journal.keep(album.photos())) << "the failed write counts as not written";
    journal.flush();

    // Removes the plain file that stood in the way, so that the journal folder can be created at
    // the next write.
    fs::remove(data.path() / "blocked");
    EXPECT_TRUE(journal.keep(album.photos())) << "unchanged, yet not in the file";
    journal.flush();
    EXPECT_FALSE(journal.keep(album.photos())) << "written now";
    journal.flush();
    ::testing::internal::GetCapturedStderr();

    // The helper nextRun looks in the usual journal folder, but this journal was kept in the one
    // that had been blocked, so it is opened directly.
    album::Journal later(blockedFolder);
    EXPECT_EQ(typed(later.open(photos.qpath(), album.photos())),
              (std::vector<JournalEntry>{
                  {QStringLiteral("DSC00001.JPG"), QStringLiteral("kept"), true}}));
    const std::lock_guard lock(mutex);
    // Three writes were tried: two while the folder was blocked and one after. The last keep had
    // nothing to write and so adds no fourth report.
    ASSERT_EQ(problems.size(), 3U);
    EXPECT_FALSE(problems[0].isEmpty());
    EXPECT_FALSE(problems[1].isEmpty());
    EXPECT_TRUE(problems[2].isEmpty());
}

// ---- Several cards at one path ------------------------------------------------

struct SetCase
{
    const char* what;
    std::vector<album::JournalSet> sets;
    // The volume the photos are on now, compared with the one each set names. An empty text on
    // either side means that it is not known.
    QString volume;
    // The index into `sets`, or nothing when no set belongs to the photos.
    std::optional<std::size_t> chosen;
};

void PrintTo(const SetCase& c, std::ostream* os)
{
    *os << c.what;
}

class SetOfPhotos : public ::testing::TestWithParam<SetCase>
{
};

// The photos IMG_0001.JPG and IMG_0002.JPG of a card, as they are listed.
const std::vector<album::Photo> cardPhotos{
    {QStringLiteral("IMG_0001.JPG"), platform::toOleDate({2026, 12, 1, 9, 0, 0}), {}, true, 1000},
    {QStringLiteral("IMG_0002.JPG"), platform::toOleDate({2026, 12, 1, 9, 5, 0}), {}, true, 2000},
};

// Makes an entry that fits the given photo exactly, or, with a size change other than 0, one for a
// different file of the same name and time: a change of 7 turns the size 1000 into 1007.
JournalEntry typedFor(const album::Photo& photo, const char* comment, std::int64_t sizeChange = 0)
{
    album::JournalFile file = album::journalFile(photo);
    file.size += sizeChange;
    return {photo.fileName, QString::fromUtf8(comment), true, file};
}

TEST_P(SetOfPhotos, IsTheOneTypedForThem)
{
    const SetCase& c = GetParam();
    EXPECT_EQ(album::setOfPhotos(c.sets, c.volume, cardPhotos), c.chosen);
}

// A set counts only if it would give something back, and the one that gives most wins: in that
// case the first set fits one photo and the second two, so index 1 is chosen. Among equals the
// lower index wins, because the sets stand with the one worked on last in front. Two named volumes
// that differ rule a set out even if its files fit, while an unnamed volume rules nothing out.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetOfPhotos,
    ::testing::Values(
        SetCase{"none", {}, QString(), std::nullopt},
        SetCase{"another card's files only",
                {{QString(), {typedFor(cardPhotos[0], "A", 1), typedFor(cardPhotos[1], "A", 1)}}},
                QString(),
                std::nullopt},
        SetCase{"this card's after another's",
                {{QString(), {typedFor(cardPhotos[0], "other", 7)}},
                 {QString(), {typedFor(cardPhotos[0], "this")}}},
                QString(),
                1},
        SetCase{"the one that gives the most back",
                {{QString(), {typedFor(cardPhotos[0], "one")}},
                 {QString(), {typedFor(cardPhotos[0], "two"), typedFor(cardPhotos[1], "two")}}},
                QString(),
                1},
        SetCase{"among equals the one worked on last",
                {{QString(), {typedFor(cardPhotos[1], "last")}},
                 {QString(), {typedFor(cardPhotos[1], "before")}}},
                QString(),
                0},
        SetCase{"the same files on another volume",
                {{QStringLiteral("1111-1111"), {typedFor(cardPhotos[0], "other volume")}}},
                QStringLiteral("2222-2222"),
                std::nullopt},
        SetCase{"the same files on the same volume",
                {{QStringLiteral("1111-1111"), {typedFor(cardPhotos[0], "other volume")}},
                 {QStringLiteral("2222-2222"), {typedFor(cardPhotos[0], "this volume")}}},
                QStringLiteral("2222-2222"),
                1},
        SetCase{"a volume that one side does not name",
                {{QString(), {typedFor(cardPhotos[0], "unnamed")}}},
                QStringLiteral("2222-2222"),
                0}),
    CaseName());

// One reader, several cards: a card's photos of the same names as another's,
// taken at other times and of other sizes, in the folder at one path.
class Cards : public JournalFile
{
protected:
    // Swaps the card by filling the same folder with other files. The path stays the same, so only
    // the sizes and times can tell one card from another.
    void insert(int card)
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(photos.path()))
            fs::remove(entry.path());
        // Month and day come from the card's number: card 1 is dated 1 February, card 12 is 2
        // January and card 13 is 2 February 2026. No two cards share a date, and the days stay
        // valid far beyond the counts used here. The last argument grows as well, 72 for card 1
        // and 80 for card 2.
        for (int i = 0; i < 3; ++i)
            photos.writeJpeg("IMG_000" + std::to_string(i + 1) + ".JPG",
                             localTime(2026, 1 + card % 12, 1 + card / 12, 9, i), 64 + 8 * card);
        // Lists the folder anew. Otherwise the album would go on describing the photos of the card
        // that was just taken out.
        ASSERT_EQ(album.open(workFolder(photos)), album::Album::OpenResult::Opened);
    }

    // Types `comment` for the first photo in a run of the program.
    void typeForFirst(const QString& comment)
    {
        // Lives only as long as this function, so that the comment is written when it returns.
        // Opening comes first, which lets the journal learn what other cards have left in the file
        // before it writes its own set.
        album::Journal journal(journalFolder());
        journal.open(photos.qpath(), album.photos());
        album.moveToFirst();
        album.storeCurrent(comment, true);
        journal.keep(album.photos());
    }

    // What a run of the program offers for the card in the reader.
    QString offered()
    {
        const std::vector<JournalEntry> entries = nextRun(photos.qpath());
        // The text in brackets keeps "nothing was offered" apart from an offer that leaves the
        // first comment empty.
        if (!album::offersSomething(entries, album.photos()))
            return QStringLiteral("(nothing)");
        // Changes the album, so a test that looks at the photos after asking sees what was
        // restored.
        album::restoreJournal(album, entries);
        return album.at(0).comment;
    }
};

// Two cards take turns in one reader. Typing for the second must neither be mixed with that of the
// first nor push it out, and a later text for the first replaces its older one without touching
// the second.
TEST_F(Cards, EachCardIsOfferedItsOwnTypingOnly)
{
    insert(1);
    typeForFirst(QStringLiteral("card A"));
    insert(2);
    EXPECT_EQ(offered(), QStringLiteral("(nothing)")) << "A's typing for B's photos";
    typeForFirst(QStringLiteral("card B"));
    insert(1);
    EXPECT_EQ(offered(), QStringLiteral("card A"));
    typeForFirst(QStringLiteral("card A again"));
    insert(2);
    EXPECT_EQ(offered(), QStringLiteral("card B"));
    insert(1);
    EXPECT_EQ(offered(), QStringLiteral("card A again"));
}

TEST_F(Cards, NoForgetsOnlyTheCardItWasAskedAbout)
{
    insert(1);
    typeForFirst(QStringLiteral("card A"));
    insert(2);
    typeForFirst(QStringLiteral("card B"));
    {
        album::Journal journal(journalFolder());
        // Opening is what ties the journal to the card now in the reader. The forget after it
        // applies to the set that was chosen here.
        ASSERT_FALSE(journal.open(photos.qpath(), album.photos()).empty());
        journal.forget();
    }
    EXPECT_EQ(offered(), QStringLiteral("(nothing)"));
    // The first card's set must have survived both the typing for the second card and its
    // forgetting.
    insert(1);
    EXPECT_EQ(offered(), QStringLiteral("card A"));
    {
        album::Journal journal(journalFolder());
        ASSERT_FALSE(journal.open(photos.qpath(), album.photos()).empty());
        journal.forget();
        // Needed here because the journal is still alive when the file is checked; in the block
        // above, its end did the writing.
        journal.flush();
        EXPECT_FALSE(QFile::exists(journal.path())) << "no card's typing is left";
    }
}

TEST_F(Cards, ThoseWorkedOnLongestAgoGoBeyondTheLimit)
{
    // One card more than the journal has room for, so that exactly one has to go.
    const int cards = static_cast<int>(album::journalSetLimit) + 1;
    for (int card = 1; card <= cards; ++card) {
        insert(card);
        typeForFirst(QStringLiteral("card %1").arg(card));
    }
    // Card 1 was typed for first and is therefore the one worked on longest ago. The journal must
    // make room by dropping it, not by refusing the newest.
    insert(1);
    EXPECT_EQ(offered(), QStringLiteral("(nothing)")) << "the first card is dropped";
    // The others must still be there. Asking only reads the journal and keeps nothing, so the
    // checks do not change which card counts as the latest.
    for (int card = 2; card <= cards; ++card) {
        insert(card);
        EXPECT_EQ(offered(), QStringLiteral("card %1").arg(card));
    }
}

TEST_F(Cards, AJournalOfTheFirstVersionIsRestoredByNameAndWrittenAnew)
{
    insert(1);
    const QString folder = album::canonicalFolder(photos.qpath());
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    // Put together by hand because journalText writes only the newer form. The file name comes
    // from journalPath for the canonical folder, otherwise the journal would not look there.
    data.write(
        "journals/" +
            QFileInfo(album::journalPath(journalFolder(), folder)).fileName().toStdString(),
        QJsonDocument(QJsonObject{{"format", "Miramido journal"},
                                  {"version", 1},
                                  {"folder", folder},
                                  {"photos", QJsonArray{QJsonObject{{"file", "IMG_0002.JPG"},
                                                                    {"comment", "typed before"},
                                                                    {"included", false}}}}})
            .toJson());
    // A first look that only reads: the entry without a file must be offered by its name alone,
    // and the old file must still be there for the run below.
    std::vector<JournalEntry> entries = nextRun(photos.qpath());
    ASSERT_TRUE(album::offersSomething(entries, album.photos()));
    {
        album::Journal journal(journalFolder());
        entries = journal.open(photos.qpath(), album.photos());
        album::restoreJournal(album, entries);
        // The entry now belongs to a photo whose size and time are known, so this keep replaces
        // the entry by name with one that is bound to its file.
        journal.keep(album.photos());
        journal.flush();
        QFile file(journal.path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QJsonDocument::fromJson(file.readAll())["version"].toInt(), 2);
    }
    // The album still holds the restored values, for the second photo only.
    EXPECT_EQ(album.at(1).comment, QStringLiteral("typed before"));
    EXPECT_FALSE(album.at(1).included);
    // Now kept with its file: another card's photo of that name gets nothing.
    insert(2);
    EXPECT_EQ(offered(), QStringLiteral("(nothing)"));
    // Checked separately because offered reports on the first photo, while the old entry was for
    // the second.
    EXPECT_EQ(album.at(1).comment, QString());
}

// ---- Bad journals ------------------------------------------------------------

struct BadCase
{
    const char* what;
    // Gets the canonical folder of the photos so that the text names the right one. Each case then
    // fails for its own fault and not because the folder is wrong.
    std::function<QByteArray(const QString& folder)> text;
};

void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.what;
}

// A valid journal with one photo whose values the cases below search for as text: the comment "x",
// the choice false and the size 1. Changing them here means changing those cases too.
QByteArray goodText(const QString& folder)
{
    return album::journalText(folder, {{QString(),
                                        {{QStringLiteral("DSC00001.JPG"), QStringLiteral("x"),
                                          false, album::JournalFile{1, "2004-05-16T09:00:00"}}}}});
}

QByteArray replaced(const QByteArray& text, const char* from, const char* to)
{
    // If `from` does not occur, the text comes back unchanged and valid. The journal would then
    // not be set aside and the case would fail, so a change in how the text is laid out cannot
    // quietly empty these tests.
    QByteArray changed = text;
    return changed.replace(from, to);
}

// JournalFile already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base and make the class ambiguous.
class BadJournal : public JournalFile, public ::testing::WithParamInterface<BadCase>
{
};

TEST_P(BadJournal, IsSetAsideAndANewOneStarts)
{
    const QString journalFile =
        album::journalPath(journalFolder(), album::canonicalFolder(photos.qpath()));
    // The same canonical folder names the file and stands in its text, as in a journal the program
    // wrote itself.
    const QByteArray bad = GetParam().text(album::canonicalFolder(photos.qpath()));
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    // One set aside before: the new one takes the next number.
    for (const QString& name : {journalFile, journalFile + QStringLiteral(".unreadable-1")}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bad);
    }

    album::Journal journal(journalFolder());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(journal.open(photos.qpath(), album.photos()).empty());
    const std::string log = ::testing::internal::GetCapturedStderr();
    // One line for the one file that was set aside.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    QFile aside(journalFile + QStringLiteral(".unreadable-2"));
    // The path meant for people has the separators of the system, backslashes on Windows, and is
    // turned back to Qt's form for the comparison.
    EXPECT_EQ(QDir::fromNativeSeparators(journal.unreadablePath()), aside.fileName())
        << "for the person to be told";
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The bytes must be exactly those found, so that whatever can be saved from the file is still
    // in it.
    EXPECT_EQ(aside.readAll(), bad);

    album.storeCurrent(QStringLiteral("new"), true);
    // With the bad file out of the way the usual path is free, and the journal must work as if
    // there had been none.
    EXPECT_TRUE(journal.keep(album.photos()));
    journal.flush();
    EXPECT_EQ(
        typed(nextRun(photos.qpath())),
        (std::vector<JournalEntry>{{QStringLiteral("DSC00001.JPG"), QStringLiteral("new"), true}}));
}

// The faults go from the outside inward: text that is no JSON, JSON of another shape, an unknown
// version, then single fields of the wrong kind. The size 1e300 is a valid JSON number but fits no
// file size. The case of sets that are no list renames the old list to "y", so the text stays
// valid JSON. The last case is sound in itself and fails only because it names another folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadJournal,
    ::testing::Values(
        BadCase{"cut short", [](const QString& f) { return goodText(f).chopped(20); }},
        BadCase{"empty", [](const QString&) { return QByteArray(); }},
        BadCase{"not text", [](const QString&) { return QByteArray("\xff\xfe\0\x01", 4); }},
        BadCase{"foreign JSON",
                [](const QString&) { return QByteArray(R"({"name": "a", "photos": []})"); }},
        BadCase{"an array", [](const QString&) { return QByteArray("[1, 2]"); }},
        BadCase{"a later version",
                [](const QString& f) {
                    return replaced(goodText(f), "\"version\": 2", "\"version\": 3");
                }},
        BadCase{
            "no version",
            [](const QString& f) { return replaced(goodText(f), "\"version\": 2", "\"v\": 2"); }},
        BadCase{"a photo without its choice",
                [](const QString& f) { return replaced(goodText(f), "\"included\"", "\"x\""); }},
        BadCase{"a comment that is no text",
                [](const QString& f) {
                    return replaced(goodText(f), "\"comment\": \"x\"", "\"comment\": 5");
                }},
        BadCase{"a size that is no number",
                [](const QString& f) {
                    return replaced(goodText(f), "\"size\": 1", "\"size\": \"1\"");
                }},
        BadCase{"a size past any file's",
                [](const QString& f) {
                    return replaced(goodText(f), "\"size\": 1", "\"size\": 1e300");
                }},
        BadCase{"a size without its time",
                [](const QString& f) { return replaced(goodText(f), "\"modified\"", "\"x\""); }},
        BadCase{"sets that are no list",
                [](const QString& f) {
                    return replaced(goodText(f), "\"sets\": [", "\"sets\": 1, \"y\": [");
                }},
        BadCase{"another folder's",
                [](const QString&) { return goodText(QStringLiteral("/elsewhere")); }}),
    CaseName());

// Tests of permissions mean nothing to a user whom they do not stop.
bool stopsThisUser(const QString& path, QIODevice::OpenMode mode)
{
    QFile file(path);
    // Tries the access itself instead of reading permission bits, which do not bind a superuser.
    // Opening for writing creates the file when it succeeds, so the caller has to remove it.
    return !file.open(mode);
}

TEST_F(JournalFile, UnreadableJournalIsSetAside)
{
    // Declared outside the block because it is needed after the journal, which knows the path, has
    // gone.
    QString path;
    {
        album::Journal journal(journalFolder());
        journal.open(photos.qpath(), album.photos());
        album.storeCurrent(QStringLiteral("x"), true);
        journal.keep(album.photos());
        journal.flush();
        path = journal.path();
    }
    // Leaves the owner the right to write but not to read. The file itself is sound, so only the
    // refused reading can make the journal set it aside.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    if (!stopsThisUser(path, QIODevice::ReadOnly))
        GTEST_SKIP() << "this user reads any file";

    // This call does the setting aside as well, which the next line looks for. Renaming needs
    // rights on the folder and not on the file, so it can succeed here.
    EXPECT_TRUE(nextRun(photos.qpath()).empty());
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".unreadable-1")));
}

TEST_F(JournalFile, BadJournalInAReadOnlyFolderIsNeverWrittenOver)
{
    const QString path =
        album::journalPath(journalFolder(), album::canonicalFolder(photos.qpath()));
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    data.write("journals/" + QFileInfo(path).fileName().toStdString(), "{ cut");
    // Reading and entering remain, so the bad journal can be found and read, but without the right
    // to write nothing in the folder can be renamed or created.
    QFile::setPermissions(journalFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool stops =
        stopsThisUser(journalFolder() + QStringLiteral("/probe"), QIODevice::WriteOnly);
    if (!stops) {
        // The probe could be created, so it is removed again before the test is skipped.
        QFile::remove(journalFolder() + QStringLiteral("/probe"));
        GTEST_SKIP() << "this user writes into any folder";
    }

    album::Journal journal(journalFolder());
    EXPECT_TRUE(journal.open(photos.qpath(), album.photos()).empty());
    album.storeCurrent(QStringLiteral("x"), true);
    // The bad file could not be moved away, so the journal keeps nothing for this folder. Writing
    // would replace the only copy of what the person had typed.
    EXPECT_FALSE(journal.keep(album.photos()));
    journal.flush();
    // Gives back the right to write once the journal is done, since the files in the folder cannot
    // be deleted without it.
    QFile::setPermissions(journalFolder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(data.read("journals/" + QFileInfo(path).fileName().toStdString()), "{ cut");
}

} // namespace
