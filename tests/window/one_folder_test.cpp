// One program per folder: the window neither opens a folder that another
// running program has open, nor starts on it; it comes forward, once, when
// programs started on its own folder call it.

#include "album/folder_claim.h"
#include "album/journal.h"
#include "album/message_titles.h"
#include "window_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using Message = ScriptedDialogs::Message;

const QString heldElsewhereText =
    QStringLiteral("このフォルダーは、別の Miramido のウィンドウで開いています。");
const QString openHereText = QStringLiteral("このフォルダーは、このウィンドウで開いています。");

// A program started on a photo of `folder`, as the claims' helper does it;
// what it said once it has ended, the window's events running meanwhile.
QString startedOn(const QString& folder)
{
    QProcess program;
    program.start(QStringLiteral(FOLDER_CLAIM_HELPER),
                  {QStringLiteral("open"), album::defaultJournalFolder(), folder});
    while (program.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return QString::fromUtf8(program.readAllStandardOutput()).trimmed();
}

class OneFolderTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::green}});
    }
};

TEST_F(OneFolderTest, TheOpenCommandKeepsTheFolderWhenAnotherProgramHasThatOneOpen)
{
    TestFolder other;
    other.writeJpeg("x.jpg");
    startWith("a.jpg");
    album::FolderClaims otherProgram(album::defaultJournalFolder());
    ASSERT_EQ(otherProgram.claim(other.qpath()), album::FolderClaims::Outcome::Claimed);

    dialogs.openFileAnswers.push_back({other.qpath() + QStringLiteral("/x.jpg"), "x.jpg"});
    ui->openButton->click();
    EXPECT_EQ(dialogs.messages, (std::vector<Message>{{heldElsewhereText, album::messageTitle}}));
    EXPECT_EQ(album.folderPath(), photos.qpath());
    EXPECT_EQ(ui->fileNameLabel->text(), QStringLiteral("a.jpg"));
    // This window keeps its folder: the other program may not open it.
    album::FolderClaims third(album::defaultJournalFolder());
    EXPECT_EQ(third.claim(photos.qpath()), album::FolderClaims::Outcome::HeldElsewhere);

    // Once the other program is done with it, it opens here, and this
    // window's former folder is free.
    otherProgram.releaseAll();
    dialogs.openFileAnswers.push_back({other.qpath() + QStringLiteral("/x.jpg"), "x.jpg"});
    ui->openButton->click();
    EXPECT_EQ(album.folderPath(), other.qpath());
    EXPECT_EQ(third.claim(photos.qpath()), album::FolderClaims::Outcome::Claimed);

    // Claims given up leave no folder of calls behind; the lock files stay
    // beside the journals, for the next claim.
    third.releaseAll();
    window.reset();
    EXPECT_EQ(QDir(album::defaultJournalFolder())
                  .entryList({QStringLiteral("*.calls")}, QDir::AllEntries | QDir::Hidden),
              QStringList());
}

TEST_F(OneFolderTest, ProgramsStartedOnItsFolderBringItForwardWithOneNote)
{
    startWith("a.jpg");
    QString secondSaid;
    // While the note is up, a second program starts on the folder.
    dialogs.whileMessageOpen = [&](const Message&) {
        if (secondSaid.isEmpty())
            secondSaid = startedOn(photos.qpath());
    };
    EXPECT_EQ(startedOn(photos.qpath()), QStringLiteral("handed over"));
    EXPECT_EQ(secondSaid, QStringLiteral("handed over"));
    EXPECT_EQ(dialogs.messages, (std::vector<Message>{{openHereText, album::messageTitle}}));
    EXPECT_EQ(album.folderPath(), photos.qpath());

    // A later start is told again.
    EXPECT_EQ(startedOn(photos.qpath()), QStringLiteral("handed over"));
    EXPECT_EQ(dialogs.messages.size(), 2U);
}

TEST_F(OneFolderTest, AStartOnAFolderOpenInAnotherProgramOpensNothing)
{
    QProcess holder;
    holder.start(QStringLiteral(FOLDER_CLAIM_HELPER),
                 {QStringLiteral("hold"), album::defaultJournalFolder(), photos.qpath()});
    ASSERT_TRUE(holder.waitForReadyRead(60000));
    ASSERT_EQ(QString::fromUtf8(holder.readLine()).trimmed(), QStringLiteral("claimed"));

    MainWindow second(album, dialogs, program.path());
    EXPECT_FALSE(second.openCommandLine(photoPath("b.jpg")));
    EXPECT_TRUE(album.isEmpty());
    EXPECT_TRUE(dialogs.questions.empty()) << "no restore question";
    ASSERT_TRUE(holder.waitForReadyRead(60000));
    EXPECT_EQ(QString::fromUtf8(holder.readLine()).trimmed(), QStringLiteral("called"));
    holder.kill();
    holder.waitForFinished();
}

} // namespace
