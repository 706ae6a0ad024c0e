// The window's journal: offered back when a folder opens again, kept while
// the user types, and still there after the process is killed.

#include "album/album_fixture.h"
#include "album/journal.h"
#include "platform/end_requests.h"
#include "support/case_name.h"
#include "window/journal_keeper.h"
#include "window_fixture.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace {

using album::JournalEntry;

class JournalWindowTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::green}, {"c.jpg", Qt::blue}});
    }

    bool journalHolds(const std::vector<JournalEntry>& entries) const
    {
        return journalOfPhotos() == entries;
    }

    // The first run: a comment on a, b left out, then a normal exit.
    void firstRun()
    {
        startWith("a.jpg");
        annotate(0, QStringLiteral("赤い\n\"a\""), true);
        annotate(1, QString(), false);
        ui->exitAction->trigger();
        window.reset();
    }

    void typeComment(const QString& text)
    {
        ui->commentEdit->setFocus();
        QTest::keyClicks(ui->commentEdit, text);
    }

    // After the first run: the folder opened again, the window shown, while
    // the first photo's picture is held back (a large photo still decoding),
    // so its question waits for decoder.letGo().
    void reopenWhileThePictureIsComing()
    {
        firstRun();
        decoder.hold(QStringLiteral("a.jpg"));
        open(photoPath("a.jpg"));
        showWindow();
    }

    // Shows the window, as the program does once the command line's folder
    // is open, and lets it ask what it has to ask.
    void showWindow()
    {
        window->show();
        QCoreApplication::processEvents();
    }

    QString questionFor(int photoCount) const
    {
        return restoreQuestionText + QStringLiteral("\r\n") + photos.qpath() +
               QStringLiteral("の%1枚の写真のコメントと選択").arg(photoCount);
    }
};

const std::vector<JournalEntry> firstRunEntries{
    {QStringLiteral("a.jpg"), QStringLiteral("赤い\n\"a\""), true},
    {QStringLiteral("b.jpg"), QString(), false},
};

TEST_F(JournalWindowTest, ExitAsksNothingAndKeepsEverything)
{
    startWith("a.jpg");
    annotate(0, QStringLiteral("stored"), true);
    ui->nextButton->click();
    typeComment(QStringLiteral("typed"));
    ui->exitAction->trigger();
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_TRUE(dialogs.messages.empty());
    window.reset();

    EXPECT_TRUE(journalHolds({{QStringLiteral("a.jpg"), QStringLiteral("stored"), true},
                              {QStringLiteral("b.jpg"), QStringLiteral("typed"), true}}));
}

TEST_F(JournalWindowTest, YesRestoresForTheSameNamesAndDropsTheGone)
{
    firstRun();
    ASSERT_TRUE(journalHolds(firstRunEntries));
    photos.writeJpeg("d.jpg", localTime(2004, 5, 16, 13));
    std::filesystem::remove(photos.path() / "b.jpg");

    dialogs.questionAnswers.push_back(true);
    startWith("a.jpg");
    showWindow();

    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].text, questionFor(1)) << "b.jpg is gone: only a is offered";
    EXPECT_EQ(dialogs.questions[0].title, QStringLiteral("メッセージ"));
    EXPECT_EQ(ui->commentEdit->toPlainText(), firstRunEntries[0].comment);
    EXPECT_EQ(album.at(0).comment, firstRunEntries[0].comment);
    for (int i = 1; i < album.count(); ++i)
        EXPECT_EQ(album.at(i).comment, QString()) << i;
    EXPECT_TRUE(waitUntil([this] { return journalHolds({firstRunEntries[0]}); }))
        << "b.jpg is gone from the journal";
}

TEST_F(JournalWindowTest, NoStartsEmptyAndTheNextStartAsksNothing)
{
    firstRun();
    dialogs.questionAnswers.push_back(false);
    startWith("a.jpg");
    showWindow();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(ui->commentEdit->toPlainText(), QString());
    EXPECT_TRUE(ui->includeButton->isChecked());
    ui->lastAction->trigger();
    EXPECT_TRUE(album.at(1).included);
    EXPECT_TRUE(waitUntil([this] { return !QFile::exists(journalFile()); }));
    window.reset();

    startWith("a.jpg");
    showWindow();
    EXPECT_EQ(dialogs.questions.size(), 1u);
}

// A journal damaged from outside is set aside, and the person is told where,
// once, after the window shows the folder; nothing is asked.
TEST_F(JournalWindowTest, AJournalThatCannotBeReadIsToldOnceWithWhereItIsKept)
{
    firstRun();
    {
        QFile file(journalFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{ \"format\": \"Miramido journal\", cut short");
    }
    ::testing::internal::CaptureStderr();
    startWith("a.jpg");
    EXPECT_TRUE(dialogs.messages.empty()) << "told before the window shows the folder";
    showWindow();
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(dialogs.questions.empty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              photos.qpath() + unreadableJournalText + QStringLiteral("\r\n") +
                  QDir::toNativeSeparators(journalFile() + QStringLiteral(".unreadable-1")));
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("エラー"));
    EXPECT_TRUE(QFile::exists(journalFile() + QStringLiteral(".unreadable-1")));
    window.reset();

    startWith("a.jpg");
    showWindow();
    EXPECT_EQ(dialogs.messages.size(), 1u) << "told once";
}

// The question comes in front of the window, once it shows the folder's
// first photo, and names the folder and what would come back, whichever
// way the folder was opened.
enum class Opening
{
    CommandLine,
    OpenButton,
    OpenMenuItem,
};

struct OpeningCase
{
    const char* what;
    Opening opening;
};

void PrintTo(const OpeningCase& c, std::ostream* os)
{
    *os << c.what;
}

class RestoreQuestion : public JournalWindowTest, public ::testing::WithParamInterface<OpeningCase>
{
protected:
    // Opens the photo folder as the case says and shows the window.
    void openPhotos()
    {
        if (GetParam().opening == Opening::CommandLine) {
            startWith("a.jpg");
            EXPECT_TRUE(dialogs.questions.empty()) << "asked before the window is on screen";
            showWindow();
            return;
        }
        start();
        showWindow();
        dialogs.openFileAnswers.push_back({photoPath("a.jpg"), QStringLiteral("a.jpg")});
        if (GetParam().opening == Opening::OpenButton)
            ui->openButton->click();
        else
            ui->openAction->trigger();
    }
};

TEST_P(RestoreQuestion, ComesOnceTheWindowShowsTheFirstPhoto)
{
    firstRun();
    struct Seen
    {
        bool visible = false;
        QString fileName;
        QColor colour;
    };
    std::optional<Seen> seen;
    dialogs.whileQuestionOpen = [this, &seen](const ScriptedDialogs::Message&) {
        seen = Seen{window->isVisible(), ui->fileNameLabel->text(),
                    ui->pictureLabel->pixmap().toImage().pixelColor(320, 240)};
    };
    dialogs.questionAnswers.push_back(true);

    openPhotos();
    window->waitForShownPicture();
    QCoreApplication::processEvents();

    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].text, questionFor(2));
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(seen->visible);
    EXPECT_EQ(seen->fileName, QStringLiteral("a.jpg"));
    EXPECT_TRUE(nearColour(seen->colour, Qt::red)) << "the first photo's picture is in the box";
    // Yes gives the comment back to the photo shown.
    EXPECT_EQ(ui->commentEdit->toPlainText(), firstRunEntries[0].comment);
    EXPECT_EQ(album.at(1).included, false);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RestoreQuestion,
    ::testing::Values(OpeningCase{"the command line, then the window shown", Opening::CommandLine},
                      OpeningCase{"the open button", Opening::OpenButton},
                      OpeningCase{"the open menu item", Opening::OpenMenuItem}),
    CaseName());

// Until the question is answered, nothing writes over the journal: a window
// closed before it was ever shown leaves it for the next start.
TEST_F(JournalWindowTest, AWindowClosedBeforeTheQuestionKeepsTheJournal)
{
    firstRun();
    startWith("a.jpg");
    typeComment(QStringLiteral("typed before the question"));
    ui->nextButton->click();
    window.reset();
    EXPECT_TRUE(journalHolds(firstRunEntries));

    dialogs.questionAnswers.push_back(true);
    startWith("a.jpg");
    showWindow();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].text, questionFor(2));
}

TEST_F(JournalWindowTest, OpeningAnotherFolderKeepsWhatWasTyped)
{
    TestFolder other;
    other.writeJpeg("x.jpg", localTime(2004, 5, 16, 9));
    startWith("a.jpg");
    typeComment(QStringLiteral("typed"));
    dialogs.openFileAnswers.push_back({other.qpath() + QStringLiteral("/x.jpg"), "x.jpg"});
    ui->openButton->click();
    EXPECT_TRUE(waitUntil([this] {
        return journalHolds({{QStringLiteral("a.jpg"), QStringLiteral("typed"), true}});
    }));
    EXPECT_TRUE(dialogs.questions.empty());
}

// The first picture still on its way, so the question has not come: a
// command asks it first, for the journal knows the photos by the names they
// had, and what it gives back goes into the page.
struct EarlyCommandCase
{
    const char* what;
    std::function<void(const WindowControls&)> command;
    std::function<void(const album::Album&, const TestFolder& photos)> check;
};

void PrintTo(const EarlyCommandCase& c, std::ostream* os)
{
    *os << c.what;
}

class EarlyCommand : public JournalWindowTest,
                     public ::testing::WithParamInterface<EarlyCommandCase>
{
};

TEST_P(EarlyCommand, AsksTheQuestionFirst)
{
    photos.writeJpeg("D.JPG", localTime(2004, 5, 16, 13));
    program.write("def_list.txt", "");
    startWith("a.jpg");
    annotate(0, QStringLiteral("赤い"), true);
    annotate(3, QStringLiteral("upper"), false);
    ui->exitAction->trigger();
    window.reset();

    decoder.hold(QStringLiteral("a.jpg"));
    open(photoPath("a.jpg"));
    showWindow();
    ASSERT_TRUE(dialogs.questions.empty());
    dialogs.questionAnswers.push_back(true);
    GetParam().command(*ui);
    EXPECT_EQ(dialogs.questions.size(), 1u);
    GetParam().check(album, photos);
    decoder.letGo();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EarlyCommand,
    ::testing::Values(
        EarlyCommandCase{"renaming", [](const WindowControls& ui) { ui.lowerCaseButton->click(); },
                         [](const album::Album& album, const TestFolder&) {
                             EXPECT_EQ(album.at(3).fileName, QStringLiteral("d.jpg"));
                             EXPECT_EQ(album.at(3).comment, QStringLiteral("upper"));
                             EXPECT_FALSE(album.at(3).included);
                         }},
        EarlyCommandCase{
            "exporting", [](const WindowControls& ui) { ui.exportButton->click(); },
            [](const album::Album&, const TestFolder& photos) {
                EXPECT_TRUE(std::filesystem::exists(photos.path() / "showcase" / "a.jpg"));
                EXPECT_FALSE(std::filesystem::exists(photos.path() / "showcase" / "D.JPG"));
            }},
        EarlyCommandCase{"moving on", [](const WindowControls& ui) { ui.nextButton->click(); },
                         [](const album::Album& album, const TestFolder&) {
                             EXPECT_EQ(album.currentIndex(), 1);
                             EXPECT_EQ(album.at(0).comment, QStringLiteral("赤い"));
                         }},
        // The choice just made holds over the journal's.
        EarlyCommandCase{"leaving the photo out",
                         [](const WindowControls& ui) { ui.leaveOutButton->click(); },
                         [](const album::Album& album, const TestFolder&) {
                             EXPECT_EQ(album.at(0).comment, QStringLiteral("赤い"));
                             EXPECT_FALSE(album.at(0).included);
                             EXPECT_FALSE(album.at(3).included);
                         }}),
    CaseName());

// Typed into the first photo's comment before the question: Yes gives the
// journal's comment back and keeps the typing after it.
TEST_F(JournalWindowTest, TypingBeforeTheQuestionStaysAfterWhatIsGivenBack)
{
    reopenWhileThePictureIsComing();
    typeComment(QStringLiteral("typed"));
    dialogs.questionAnswers.push_back(true);
    decoder.letGo();
    ASSERT_TRUE(waitUntil([this] { return dialogs.questions.size() == 1; }));
    QCoreApplication::processEvents();
    const QString both = firstRunEntries[0].comment + QStringLiteral("\ntyped");
    EXPECT_EQ(ui->commentEdit->toPlainText(), both);
    EXPECT_EQ(album.at(0).comment, both);
    EXPECT_FALSE(album.at(1).included);
    typeComment(QStringLiteral(" on"));
    EXPECT_EQ(ui->commentEdit->toPlainText(), both + QStringLiteral(" on"))
        << "the typing goes on where it was";
}

// A pause in typing comes while the question is open: what the journal
// offers stays on the disk until the answer.
TEST_F(JournalWindowTest, NothingIsWrittenOverTheJournalWhileItsQuestionIsOpen)
{
    reopenWhileThePictureIsComing();
    typeComment(QStringLiteral("typed"));
    bool keptWhileOpen = false;
    dialogs.whileQuestionOpen = [this, &keptWhileOpen](const ScriptedDialogs::Message&) {
        QTest::qWait(2600); // past the pause after which typing is written
        window->waitForJournal();
        keptWhileOpen = journalHolds(firstRunEntries);
    };
    dialogs.questionAnswers.push_back(true);
    ui->nextButton->click();
    decoder.letGo();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(keptWhileOpen);
}

// The first picture came while another box was open: the question comes
// once that box is closed, not only at the next move.
TEST_F(JournalWindowTest, TheQuestionComesOnceABoxOpenWhenThePictureCameIsClosed)
{
    reopenWhileThePictureIsComing();
    QDialog box(window.get());
    box.setModal(true);
    box.show();
    dialogs.questionAnswers.push_back(true);
    decoder.letGo();
    window->waitForShownPicture();
    QTest::qWait(600);
    EXPECT_TRUE(dialogs.questions.empty()) << "asked on top of the box";
    box.close();
    EXPECT_TRUE(waitUntil([this] { return dialogs.questions.size() == 1; }));
    EXPECT_EQ(album.at(0).comment, firstRunEntries[0].comment);
}

TEST_F(JournalWindowTest, RenamingCarriesTheNames)
{
    photos.writeJpeg("D.JPG", localTime(2004, 5, 16, 13));
    startWith("a.jpg");
    annotate(3, QStringLiteral("upper"), false);
    ui->lowerCaseButton->click();
    EXPECT_TRUE(waitUntil([this] {
        return journalHolds({{QStringLiteral("d.jpg"), QStringLiteral("upper"), false}});
    }));
}

// A pause in typing writes the journal (after 2 s, waited for here with
// room to spare) without storing anything into the album.
TEST_F(JournalWindowTest, TypingIsWrittenOnceItPauses)
{
    startWith("a.jpg");
    typeComment(QStringLiteral("typed, not stored"));
    EXPECT_FALSE(QFile::exists(journalFile()));
    EXPECT_TRUE(waitUntil(
        [this] {
            return journalHolds(
                {{QStringLiteral("a.jpg"), QStringLiteral("typed, not stored"), true}});
        },
        15000));
    EXPECT_EQ(album.at(0).comment, QString());
}

// A journal that cannot be written is told once, and again only after a
// write went through and a later one failed; typing goes on meanwhile.
TEST_F(JournalWindowTest, AWriteThatFailsIsToldOnceAndAgainAfterASuccess)
{
    // A file where the journals' folder should be: not even the superuser
    // writes into it.
    const QString folder = album::defaultJournalFolder();
    const auto block = [&folder] {
        QDir(folder).removeRecursively();
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QFile file(folder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    const auto unblock = [&folder] { QFile::remove(folder); };
    const ScriptedDialogs::Message told{QDir::toNativeSeparators(folder) + cannotKeepText,
                                        QStringLiteral("エラー")};
    block();
    startWith("a.jpg");

    annotate(0, QStringLiteral("one"), true);
    window->waitForJournal();
    ASSERT_EQ(dialogs.messages, std::vector<ScriptedDialogs::Message>{told});
    annotate(1, QStringLiteral("two"), true);
    window->waitForJournal();
    ui->commentEdit->moveCursor(QTextCursor::End);
    typeComment(QStringLiteral(" typed on"));
    EXPECT_EQ(ui->commentEdit->toPlainText(), QStringLiteral("one typed on"));
    ui->nextButton->click();
    window->waitForJournal();
    EXPECT_EQ(dialogs.messages.size(), 1U) << "told once, not at every write";

    unblock();
    // A move that changes nothing: the failed writes hold nothing, so it writes.
    ui->firstAction->trigger();
    window->waitForJournal();
    EXPECT_TRUE(journalHolds({{QStringLiteral("a.jpg"), QStringLiteral("one typed on"), true},
                              {QStringLiteral("b.jpg"), QStringLiteral("two"), true}}));
    EXPECT_EQ(dialogs.messages.size(), 1U);

    block();
    annotate(2, QStringLiteral("three"), false);
    window->waitForJournal();
    EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{told, told}));
    unblock();
}

using JournalWindowDeathTest = JournalWindowTest;

TEST_F(JournalWindowDeathTest, WhatWasTypedSurvivesAKill)
{
    const QString typed = QStringLiteral("typed before the kill");
    EXPECT_EXIT(
        {
            startWith("a.jpg");
            annotate(1, QStringLiteral("stored"), false);
            typeComment(typed);
            const bool written = waitUntil(
                [&] {
                    const auto entries = journalOfPhotos();
                    return entries && !entries->empty() && entries->front().comment == typed;
                },
                15000);
            // No destructor, no flush: as a crash or a power cut ends it.
            if (written)
                std::raise(SIGKILL);
            std::exit(1);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(journalOfPhotos(), (std::vector<JournalEntry>{
                                     {QStringLiteral("a.jpg"), typed, true},
                                     {QStringLiteral("b.jpg"), QStringLiteral("stored"), false}}));
}

#ifndef _WIN32
// A logout, a closed terminal, Ctrl+C or `kill`: what was typed a moment
// before, long before a pause in typing would have written it, is in the
// journal, and the program still ends as the signal ends it.
class SignalToEndTest : public JournalWindowDeathTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(SignalToEndTest, KeepsWhatWasJustTyped)
{
    const int signal = GetParam();
    const QString typed = QStringLiteral("typed just before the end");
    EXPECT_EXIT(
        {
            startWith("a.jpg");
            annotate(1, QStringLiteral("stored"), false);
            const platform::EndRequests ends([&] { window->keepBeforeEnd(); });
            typeComment(typed);
            std::raise(signal);
            // The request is taken in on the event loop.
            waitUntil([] { return false; }, 1000);
            std::exit(1);
        },
        ::testing::KilledBySignal(signal), "");
    EXPECT_EQ(journalOfPhotos(), (std::vector<JournalEntry>{
                                     {QStringLiteral("a.jpg"), typed, true},
                                     {QStringLiteral("b.jpg"), QStringLiteral("stored"), false}}));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalToEndTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });
#endif

} // namespace
