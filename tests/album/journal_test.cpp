// The journal of a work folder: its text, what it gives back to an album, the
// file it lives in, and what it does with files it cannot read.

#include "album/album.h"
#include "album/journal.h"
#include "album_fixture.h"
#include "support/case_name.h"
#include "support/test_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    for (std::size_t i = 0; i < names.size(); ++i)
        folder.writeJpeg(names[i], localTime(2004, 5, 16, 9, static_cast<int>(i)));
    ASSERT_NE(album.open(workFolder(folder)), album::Album::OpenResult::FolderUnavailable);
}

std::vector<JournalEntry> entriesOf(const album::Album& album)
{
    std::vector<JournalEntry> entries;
    for (const album::Photo& photo : album.photos())
        entries.push_back({photo.fileName, photo.comment, photo.included});
    return entries;
}

// ---- The text --------------------------------------------------------------

struct TextCase
{
    const char* what;
    std::vector<JournalEntry> entries;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.what;
}

std::vector<JournalEntry> manyPhotos()
{
    std::vector<JournalEntry> entries;
    for (int i = 0; i < album::Album::capacity; ++i)
        entries.push_back({QStringLiteral("DSC%1.JPG").arg(i, 5, 10, QLatin1Char('0')),
                           QStringLiteral("写真 %1").arg(i), i % 3 != 0});
    return entries;
}

class JournalText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(JournalText, ReadsBackAsWritten)
{
    const TextCase& c = GetParam();
    const QString folder = QStringLiteral("/home/ユーザー/写真 \"2004\"");
    const QByteArray text = album::journalText(folder, c.entries);

    QString problem;
    const auto parsed = album::parseJournal(text, problem);
    ASSERT_TRUE(parsed.has_value()) << problem.toStdString();
    EXPECT_EQ(parsed->folder, folder);
    EXPECT_EQ(parsed->entries, c.entries);

    // The documented frame, as another program would read it.
    const QJsonObject root = QJsonDocument::fromJson(text).object();
    EXPECT_EQ(root.value(QStringLiteral("format")).toString(), QStringLiteral("Miramido journal"));
    EXPECT_EQ(root.value(QStringLiteral("version")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JournalText,
    ::testing::Values(TextCase{"nothing", {}},
                      TextCase{
                          "every kind of character",
                          {{QStringLiteral("DSC 0001 あ.JPG"),
                            QStringLiteral("\"quotes\" \\back\\ <b>&amp;</b>\r\nline\ttab \x01 "
                                           "日本語 ｶﾅ 😀 \u2028 end"),
                            true}}},
                      TextCase{"left out without and with a comment",
                               {{QStringLiteral("a.jpg"), QString(), false},
                                {QStringLiteral("b.jpg"), QStringLiteral("b"), false}}},
                      TextCase{"a full album", manyPhotos()}),
    CaseName());

TEST(JournalEntries, HoldOnlyPhotosThatDifferFromANewOne)
{
    const std::vector<album::Photo> photos{
        {QStringLiteral("a.jpg"), 0, QString(), true},
        {QStringLiteral("b.jpg"), 0, QStringLiteral("b"), true},
        {QStringLiteral("c.jpg"), 0, QString(), false},
    };
    EXPECT_EQ(album::journalEntries(photos),
              (std::vector<JournalEntry>{{QStringLiteral("b.jpg"), QStringLiteral("b"), true},
                                         {QStringLiteral("c.jpg"), QString(), false}}));
}

// ---- Restoring -------------------------------------------------------------

struct RestoreCase
{
    const char* what;
    std::vector<std::string> listed;   // on disk now, album order
    std::vector<JournalEntry> journal; // what the journal holds
    bool offered;                      // whether the question is asked
    int restorable;                    // photos that would get something back
    std::vector<JournalEntry> album;   // every listed photo afterwards
};

void PrintTo(const RestoreCase& c, std::ostream* os)
{
    *os << c.what;
}

class RestoreJournal : public ::testing::TestWithParam<RestoreCase>
{
};

TEST_P(RestoreJournal, GivesBackWhatBelongsToPhotosOfTheSameName)
{
    const RestoreCase& c = GetParam();
    TestFolder folder;
    folder.enter();
    album::Album album;
    openAlbum(album, folder, c.listed);

    EXPECT_EQ(album::offersSomething(c.journal, album.photos()), c.offered);
    EXPECT_EQ(album::restorableCount(c.journal, album.photos()), c.restorable);
    album::restoreJournal(album, c.journal);
    EXPECT_EQ(entriesOf(album), c.album);
}

const QString aJpg = QStringLiteral("a.jpg");
const QString bJpg = QStringLiteral("b.jpg");
const QString cJpg = QStringLiteral("c.jpg");

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreJournal,
    ::testing::Values(
        RestoreCase{
            "same names",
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
    TestFolder photos;
    TestFolder data;
    album::Album album;

    QString journalFolder() const { return data.qpath() + QStringLiteral("/journals"); }

    void SetUp() override
    {
        photos.enter();
        openAlbum(album, photos, {"DSC00001.JPG", "DSC00002.JPG", "DSC00003.JPG"});
    }

    // What a later run finds in the journal of `folder`.
    std::vector<JournalEntry> nextRun(const QString& folder)
    {
        album::Journal later(journalFolder());
        return later.open(folder);
    }
};

TEST_F(JournalFile, KeepsTheNewestForTheNextRunAndOnlyWhatChanged)
{
    std::vector<JournalEntry> expected;
    {
        album::Journal journal(journalFolder());
        EXPECT_TRUE(journal.open(photos.qpath()).empty());
        EXPECT_FALSE(journal.keep(album.photos())) << "nothing differs from a new album";
        for (int i = 1; i <= 20; ++i) {
            album.storeCurrent(QStringLiteral("typed %1").arg(i), true);
            EXPECT_TRUE(journal.keep(album.photos()));
        }
        album.moveToLast();
        album.storeCurrent(QString(), false);
        EXPECT_TRUE(journal.keep(album.photos()));
        EXPECT_FALSE(journal.keep(album.photos())) << "a store that changes nothing";
        expected = album::journalEntries(album.photos());
        // No flush: going away writes what is pending.
    }
    EXPECT_EQ(nextRun(photos.qpath()), expected);
    EXPECT_EQ(expected.size(), 2U);
}

TEST_F(JournalFile, LivesInTheDataFolderForTheUserAlone)
{
    album::Journal journal(journalFolder());
    journal.open(photos.qpath());
    album.storeCurrent(QStringLiteral("x"), true);
    journal.keep(album.photos());
    journal.flush();

    EXPECT_EQ(QFileInfo(journal.path()).absolutePath(),
              QFileInfo(journalFolder()).absoluteFilePath());
    EXPECT_EQ(entries(photos.path()),
              (std::vector<std::string>{"DSC00001.JPG", "DSC00002.JPG", "DSC00003.JPG"}))
        << "nothing lands in the photo folder";
    if (onWindows)
        return;
    EXPECT_EQ(fs::status(journal.path().toStdString()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(journalFolder().toStdString()).permissions(), fs::perms::owner_all);
}

TEST_F(JournalFile, ForgettingRemovesIt)
{
    album::Journal journal(journalFolder());
    journal.open(photos.qpath());
    album.storeCurrent(QStringLiteral("x"), false);
    journal.keep(album.photos());
    journal.forget();
    journal.flush();
    EXPECT_FALSE(QFile::exists(journal.path()));
    EXPECT_TRUE(nextRun(photos.qpath()).empty());
}

TEST_F(JournalFile, FollowsTheLowerCaseRenaming)
{
    album::Journal journal(journalFolder());
    journal.open(photos.qpath());
    album.storeCurrent(QStringLiteral("one"), true);
    album.moveToNext();
    album.storeCurrent(QString(), false);
    journal.keep(album.photos());

    ASSERT_FALSE(album.lowerCaseFileNames().has_value());
    journal.keep(album.photos());
    journal.flush();

    album::Album reopened;
    ASSERT_EQ(reopened.open(workFolder(photos)), album::Album::OpenResult::Opened);
    const std::vector<JournalEntry> kept = nextRun(photos.qpath());
    ASSERT_TRUE(album::offersSomething(kept, reopened.photos()));
    album::restoreJournal(reopened, kept);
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
    const fs::path link = elsewhere.path() / "link";
    fs::create_directory_symlink(photos.path(), link);
    {
        album::Journal journal(journalFolder());
        journal.open(QString::fromStdString(link.string()));
        album.storeCurrent(QStringLiteral("through the link"), true);
        journal.keep(album.photos());
    }
    EXPECT_EQ(nextRun(photos.qpath()).size(), 1U) << "the link and the folder share one journal";

    // A moved folder is another folder.
    const fs::path moved = elsewhere.path() / "moved";
    fs::rename(photos.path(), moved);
    EXPECT_TRUE(nextRun(QString::fromStdString(moved.string())).empty());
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
            journal.open(QString::fromStdWString(spelled->wstring()));
            album.storeCurrent(QString::fromUtf8(spelling.what), true);
            journal.keep(album.photos());
        }
        const std::vector<JournalEntry> kept = nextRun(photos.qpath());
        ASSERT_EQ(kept.size(), 1U) << spelling.what;
        EXPECT_EQ(kept.front().comment, QString::fromUtf8(spelling.what));
    }
}

// Earlier versions named a journal after Qt's canonical path of its folder:
// on Windows, the folder as it was spelled. Such a journal is still found,
// and moves under the current key once written.
TEST_F(JournalFile, AJournalOfAnEarlierVersionIsStillFound)
{
    const QString earlierFolder = QFileInfo(photos.qpath()).canonicalFilePath();
    const QString earlierPath = album::journalPath(journalFolder(), earlierFolder);
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    {
        QFile file(earlierPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(album::journalText(
            earlierFolder, {{QStringLiteral("DSC00002.JPG"), QStringLiteral("kept"), false}}));
    }
    const std::vector<JournalEntry> expected{
        {QStringLiteral("DSC00002.JPG"), QStringLiteral("kept"), false}};
    {
        album::Journal journal(journalFolder());
        ASSERT_EQ(journal.open(photos.qpath()), expected);
        album::restoreJournal(album, expected);
        album.storeCurrent(QStringLiteral("new"), true);
        journal.keep(album.photos());
    }
    const std::vector<JournalEntry> now{
        {QStringLiteral("DSC00001.JPG"), QStringLiteral("new"), true},
        {QStringLiteral("DSC00002.JPG"), QStringLiteral("kept"), false}};
    EXPECT_EQ(nextRun(photos.qpath()), now);
    // One journal for the folder, wherever it was found.
    EXPECT_EQ(QDir(journalFolder()).entryList(QDir::Files),
              QStringList{QFileInfo(album::journalPath(journalFolder(),
                                                       album::canonicalFolder(photos.qpath())))
                              .fileName()});

    // Forgotten when read under the earlier key, it is gone for good.
    QFile::remove(album::journalPath(journalFolder(), album::canonicalFolder(photos.qpath())));
    {
        QFile file(earlierPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(album::journalText(earlierFolder, expected));
    }
    album::Journal journal(journalFolder());
    ASSERT_FALSE(journal.open(photos.qpath()).empty());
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
    journal.open(photos.qpath());
    for (int i = 0; i < 3; ++i) {
        album.storeCurrent(QString::number(i), true);
        journal.keep(album.photos());
    }
    journal.flush();
    const std::string log = ::testing::internal::GetCapturedStderr();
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
    std::mutex mutex;
    std::vector<QString> problems;
    album::Journal journal(blockedFolder, [&](const QString&, const QString& problem) {
        const std::lock_guard lock(mutex);
        problems.push_back(problem);
    });
    ::testing::internal::CaptureStderr();
    journal.open(photos.qpath());
    album.storeCurrent(QStringLiteral("kept"), true);
    EXPECT_TRUE(journal.keep(album.photos()));
    journal.flush();
    EXPECT_TRUE(journal.keep(album.photos())) << "the failed write counts as not written";
    journal.flush();

    fs::remove(data.path() / "blocked");
    EXPECT_TRUE(journal.keep(album.photos())) << "unchanged, yet not in the file";
    journal.flush();
    EXPECT_FALSE(journal.keep(album.photos())) << "written now";
    journal.flush();
    ::testing::internal::GetCapturedStderr();

    album::Journal later(blockedFolder);
    EXPECT_EQ(later.open(photos.qpath()),
              (std::vector<JournalEntry>{
                  {QStringLiteral("DSC00001.JPG"), QStringLiteral("kept"), true}}));
    const std::lock_guard lock(mutex);
    ASSERT_EQ(problems.size(), 3U);
    EXPECT_FALSE(problems[0].isEmpty());
    EXPECT_FALSE(problems[1].isEmpty());
    EXPECT_TRUE(problems[2].isEmpty());
}

// ---- Bad journals ------------------------------------------------------------

struct BadCase
{
    const char* what;
    std::function<QByteArray(const QString& folder)> text;
};

void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.what;
}

QByteArray goodText(const QString& folder)
{
    return album::journalText(folder,
                              {{QStringLiteral("DSC00001.JPG"), QStringLiteral("x"), false}});
}

QByteArray replaced(const QByteArray& text, const char* from, const char* to)
{
    QByteArray changed = text;
    return changed.replace(from, to);
}

class BadJournal : public JournalFile, public ::testing::WithParamInterface<BadCase>
{
};

TEST_P(BadJournal, IsSetAsideAndANewOneStarts)
{
    const QString journalFile =
        album::journalPath(journalFolder(), album::canonicalFolder(photos.qpath()));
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
    EXPECT_TRUE(journal.open(photos.qpath()).empty());
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    QFile aside(journalFile + QStringLiteral(".unreadable-2"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), bad);

    album.storeCurrent(QStringLiteral("new"), true);
    EXPECT_TRUE(journal.keep(album.photos()));
    journal.flush();
    EXPECT_EQ(nextRun(photos.qpath()), (std::vector<JournalEntry>{{QStringLiteral("DSC00001.JPG"),
                                                                   QStringLiteral("new"), true}}));
}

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
                    return replaced(goodText(f), "\"version\": 1", "\"version\": 2");
                }},
        BadCase{
            "no version",
            [](const QString& f) { return replaced(goodText(f), "\"version\": 1", "\"v\": 1"); }},
        BadCase{"a photo without its choice",
                [](const QString& f) { return replaced(goodText(f), "\"included\"", "\"x\""); }},
        BadCase{"a comment that is no text",
                [](const QString& f) {
                    return replaced(goodText(f), "\"comment\": \"x\"", "\"comment\": 5");
                }},
        BadCase{"another folder's",
                [](const QString&) { return goodText(QStringLiteral("/elsewhere")); }}),
    CaseName());

// Tests of permissions mean nothing to a user whom they do not stop.
bool stopsThisUser(const QString& path, QIODevice::OpenMode mode)
{
    QFile file(path);
    return !file.open(mode);
}

TEST_F(JournalFile, UnreadableJournalIsSetAside)
{
    QString path;
    {
        album::Journal journal(journalFolder());
        journal.open(photos.qpath());
        album.storeCurrent(QStringLiteral("x"), true);
        journal.keep(album.photos());
        journal.flush();
        path = journal.path();
    }
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    if (!stopsThisUser(path, QIODevice::ReadOnly))
        GTEST_SKIP() << "this user reads any file";

    EXPECT_TRUE(nextRun(photos.qpath()).empty());
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".unreadable-1")));
}

TEST_F(JournalFile, BadJournalInAReadOnlyFolderIsNeverWrittenOver)
{
    const QString path =
        album::journalPath(journalFolder(), album::canonicalFolder(photos.qpath()));
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    data.write("journals/" + QFileInfo(path).fileName().toStdString(), "{ cut");
    QFile::setPermissions(journalFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool stops =
        stopsThisUser(journalFolder() + QStringLiteral("/probe"), QIODevice::WriteOnly);
    if (!stops) {
        QFile::remove(journalFolder() + QStringLiteral("/probe"));
        GTEST_SKIP() << "this user writes into any folder";
    }

    album::Journal journal(journalFolder());
    EXPECT_TRUE(journal.open(photos.qpath()).empty());
    album.storeCurrent(QStringLiteral("x"), true);
    EXPECT_FALSE(journal.keep(album.photos()));
    journal.flush();
    QFile::setPermissions(journalFolder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(data.read("journals/" + QFileInfo(path).fileName().toStdString()), "{ cut");
}

} // namespace
