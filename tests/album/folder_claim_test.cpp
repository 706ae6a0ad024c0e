// The claim of a running program on the folders it has open: refused to a
// second claim under any spelling of the folder, in this program and in
// another; handed over to a holder that comes forward; taken over from a
// program that was killed.

#include "album/folder_claim.h"
#include "album/journal.h"
#include "support/case_name.h"
#include "support/test_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Outcome = album::FolderClaims::Outcome;

QString qpathOf(const fs::path& path)
{
    return QString::fromStdWString(path.wstring());
}

// The folder under another spelling; nothing where the system has no such
// spelling for it.
struct SpellingCase
{
    const char* what;
    Systems systems;
    std::function<std::optional<QString>(const fs::path& folder)> spell;
};

void PrintTo(const SpellingCase& c, std::ostream* os)
{
    *os << c.what;
}

class FolderClaimTest : public ::testing::Test
{
protected:
    TestFolder photos;
    TestFolder data;

    QString journalFolder() const { return data.qpath() + QStringLiteral("/journals"); }
    QString lockFile(const QString& folder) const
    {
        return journalFolder() + QLatin1Char('/') +
               album::folderFileKey(album::canonicalFolder(folder)) + QStringLiteral(".lock");
    }
};

// ---- Within one program --------------------------------------------------------

class SpelledClaim : public FolderClaimTest, public ::testing::WithParamInterface<SpellingCase>
{
};

TEST_P(SpelledClaim, IsTheSameFolderAsTheOneHeld)
{
    // A folder of a long name, which Windows also names in a short form.
    const fs::path folder = photos.path() / "Long Folder Name";
    fs::create_directory(folder);
    const std::optional<QString> spelling = GetParam().spell(folder);
    ASSERT_TRUE(spelling) << "the system gives no such spelling";

    EXPECT_EQ(album::canonicalFolder(*spelling), album::canonicalFolder(qpathOf(folder)))
        << qPrintable(*spelling);
    album::FolderClaims first(journalFolder());
    album::FolderClaims second(journalFolder());
    ASSERT_EQ(first.claim(qpathOf(folder)), Outcome::Claimed);
    EXPECT_EQ(second.claim(*spelling), Outcome::HeldElsewhere) << qPrintable(*spelling);
    EXPECT_EQ(first.claim(*spelling), Outcome::Claimed) << "held here already";

    first.releaseAll();
    EXPECT_EQ(second.claim(*spelling), Outcome::Claimed);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, SpelledClaim,
    ::testing::ValuesIn(casesHere<SpellingCase>({
        {"as named", Systems::All, [](const fs::path& f) { return qpathOf(f); }},
        {"through a dot folder", Systems::All,
         [](const fs::path& f) { return qpathOf(f) + QStringLiteral("/./"); }},
        {"from its parent", Systems::All,
         [](const fs::path& f) {
             return qpathOf(f.parent_path() / ".." / f.parent_path().filename() / f.filename());
         }},
        {"through a symbolic link", Systems::Posix,
         [](const fs::path& f) -> std::optional<QString> {
             const fs::path link = f.parent_path() / "link";
             std::error_code error;
             fs::create_directory_symlink(f, link, error);
             return error ? std::nullopt : std::optional(qpathOf(link));
         }},
        {"in other letter case", Systems::Windows,
         [](const fs::path& f) { return qpathOf(f).toUpper(); }},
        {"in its short 8.3 form", Systems::Windows,
         [](const fs::path& f) -> std::optional<QString> {
             // Only a spelling of its own shows anything.
             const auto shortName = shortPath(f);
             return shortName && shortName->filename() != f.filename()
                        ? std::optional(qpathOf(*shortName))
                        : std::nullopt;
         }},
    })),
    CaseName());

TEST_F(FolderClaimTest, KeepsOnlyTheFolderThatOpened)
{
    TestFolder other;
    album::FolderClaims window(journalFolder());
    album::FolderClaims elsewhere(journalFolder());

    ASSERT_EQ(window.claim(photos.qpath()), Outcome::Claimed);
    window.keepLatest();
    // Another folder did not open: the first stays held, the other is free.
    ASSERT_EQ(window.claim(other.qpath()), Outcome::Claimed);
    window.dropLatest();
    EXPECT_EQ(elsewhere.claim(photos.qpath()), Outcome::HeldElsewhere);
    EXPECT_EQ(elsewhere.claim(other.qpath()), Outcome::Claimed);
    elsewhere.releaseAll();

    // The folder held already did not open again: it stays held.
    ASSERT_EQ(window.claim(photos.qpath()), Outcome::Claimed);
    window.dropLatest();
    EXPECT_EQ(elsewhere.claim(photos.qpath()), Outcome::HeldElsewhere);

    // Another folder opened: the first is given up.
    ASSERT_EQ(window.claim(other.qpath()), Outcome::Claimed);
    window.keepLatest();
    EXPECT_EQ(elsewhere.claim(photos.qpath()), Outcome::Claimed);
    EXPECT_EQ(elsewhere.claim(other.qpath()), Outcome::HeldElsewhere);
}

TEST_F(FolderClaimTest, WithoutAJournalFolderNothingIsClaimed)
{
    // A file where the data folder should be, and no data folder at all.
    data.write("blocked", "a file");
    for (const QString& journals :
         {data.qpath() + QStringLiteral("/blocked/journals"), QString()}) {
        album::FolderClaims first(journals);
        album::FolderClaims second(journals);
        EXPECT_EQ(first.claim(photos.qpath()), Outcome::Unclaimable) << qPrintable(journals);
        EXPECT_EQ(second.claim(photos.qpath()), Outcome::Unclaimable) << qPrintable(journals);
    }
    album::FolderClaims claims(journalFolder());
    EXPECT_EQ(claims.claim(photos.qpath() + QStringLiteral("/no such folder")),
              Outcome::Unclaimable);
}

TEST_F(FolderClaimTest, AHolderThatDoesNotAnswerLeavesNoCallBehind)
{
    album::FolderClaims holder(journalFolder());
    ASSERT_EQ(holder.claim(photos.qpath()), Outcome::Claimed);
    bool called = false;
    QObject::connect(&holder, &album::FolderClaims::called, [&called] { called = true; });
    // The holder's events do not run while this program waits.
    album::FolderClaims caller(journalFolder());
    EXPECT_EQ(caller.claim(photos.qpath(), album::FolderClaims::WhenHeld::CallHolder, 200),
              Outcome::HeldElsewhere);
    QCoreApplication::processEvents();
    EXPECT_FALSE(called) << "the call was taken back";
}

// A program killed while its call waited leaves the call behind; the next
// program to hold the folder is not called by it.
TEST_F(FolderClaimTest, OnlyACallMadeNowIsAnswered)
{
    struct Case
    {
        const char* what;
        std::time_t age;
        bool answered;
    };
    for (const Case& c : {Case{"left a moment ago", 1, true},
                          Case{"left by a program killed a minute ago", 60, false}}) {
        SCOPED_TRACE(c.what);
        QString calls = lockFile(photos.qpath());
        calls.replace(calls.size() - 4, 4, QStringLiteral("calls"));
        ASSERT_TRUE(QDir().mkpath(calls));
        const fs::path call = fs::path(calls.toStdWString()) / "4242";
        QFile file(QString::fromStdWString(call.wstring()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        setModified(call, std::time(nullptr) - c.age);

        album::FolderClaims holder(journalFolder());
        bool called = false;
        QObject::connect(&holder, &album::FolderClaims::called, [&called] { called = true; });
        ASSERT_EQ(holder.claim(photos.qpath()), Outcome::Claimed);
        QCoreApplication::processEvents();
        EXPECT_EQ(called, c.answered);
        EXPECT_FALSE(fs::exists(call)) << "the call is taken away either way";
    }
}

// ---- Between programs ----------------------------------------------------------

// The helper program beside this test program, holding or opening a folder.
class OtherProgram
{
public:
    explicit OtherProgram(const QStringList& arguments)
    {
        process_.setProgram(
            QCoreApplication::applicationDirPath() +
            QLatin1String(onWindows ? "/folder_claim_helper.exe" : "/folder_claim_helper"));
        process_.setArguments(arguments);
        process_.start();
    }
    ~OtherProgram()
    {
        process_.kill();
        process_.waitForFinished();
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // The next line it says; empty when it ended without one.
    QString nextLine()
    {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(60000))
                return {};
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

    void kill()
    {
        process_.kill();
        process_.waitForFinished();
    }

private:
    QProcess process_;
};

TEST_F(FolderClaimTest, ASecondProgramIsRefusedOrHandsOver)
{
    OtherProgram holder({QStringLiteral("hold"), journalFolder(), photos.qpath()});
    ASSERT_EQ(holder.nextLine(), QStringLiteral("claimed"));

    album::FolderClaims here(journalFolder());
    EXPECT_EQ(here.claim(photos.qpath()), Outcome::HeldElsewhere);
    // However long the holder has had the folder open.
    setModified(fs::path(lockFile(photos.qpath()).toStdWString()), std::time(nullptr) - 86400);
    EXPECT_EQ(here.claim(photos.qpath()), Outcome::HeldElsewhere);
    EXPECT_EQ(here.claim(photos.qpath(), album::FolderClaims::WhenHeld::CallHolder),
              Outcome::HandedOver);
    EXPECT_EQ(holder.nextLine(), QStringLiteral("called"));
    // Another folder is another claim.
    TestFolder other;
    EXPECT_EQ(here.claim(other.qpath()), Outcome::Claimed);
}

TEST_F(FolderClaimTest, ManyProgramsStartedAtOnceHandOverToOne)
{
    // As Windows Explorer starts one program for each photo chosen together.
    std::vector<std::unique_ptr<OtherProgram>> programs;
    for (int i = 0; i < 8; ++i)
        programs.push_back(std::make_unique<OtherProgram>(
            QStringList{QStringLiteral("open"), journalFolder(), photos.qpath()}));
    std::vector<QString> said;
    OtherProgram* holder = nullptr;
    for (const auto& program : programs) {
        said.push_back(program->nextLine());
        if (said.back() == QStringLiteral("claimed"))
            holder = program.get();
    }
    std::sort(said.begin(), said.end());
    std::vector<QString> expected(programs.size(), QStringLiteral("handed over"));
    expected.front() = QStringLiteral("claimed");
    EXPECT_EQ(said, expected);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->nextLine(), QStringLiteral("called")) << "the holder came forward";
}

TEST_F(FolderClaimTest, AKilledHolderLeavesNoLockThatStopsTheNextStart)
{
    OtherProgram holder({QStringLiteral("hold"), journalFolder(), photos.qpath()});
    ASSERT_EQ(holder.nextLine(), QStringLiteral("claimed"));
    holder.kill(); // SIGKILL, TerminateProcess on Windows: nothing cleans up
    ASSERT_TRUE(QFileInfo::exists(lockFile(photos.qpath()))) << "its lock is left behind";

    OtherProgram next({QStringLiteral("hold"), journalFolder(), photos.qpath()});
    EXPECT_EQ(next.nextLine(), QStringLiteral("claimed"));
    album::FolderClaims here(journalFolder());
    EXPECT_EQ(here.claim(photos.qpath()), Outcome::HeldElsewhere) << "the new holder's lock holds";
    next.kill();
    EXPECT_EQ(here.claim(photos.qpath(), album::FolderClaims::WhenHeld::CallHolder),
              Outcome::Claimed);
}

} // namespace
