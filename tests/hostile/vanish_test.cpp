// Files and folders that vanish or change kind behind the program's back:
// every command ends with its message, nothing else on disk changes, and the
// program goes on working.

#include "hostile_support.h"
#include "support/case_name.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using hostile::Shown;
using Message = ScriptedDialogs::Message;

// The message that ends an export which could not be completed.
const Message failed{QStringLiteral("作成に失敗しました"), QStringLiteral("エラー")};

Message cannotRename(const QString& name)
{
    return {name + QStringLiteral(" の名前を変更できませんでした"), QStringLiteral("エラー")};
}

TEST(WorkFolderRemoved, EveryCommandEndsWithItsMessageAndAnotherFolderCanBeOpened)
{
    // Held by pointer so that the folder can be deleted in mid-test while the session lives on.
    auto work = std::make_unique<TestFolder>();
    const std::time_t t0 = localTime(2004, 5, 16, 9, 0, 0);
    // The upper-case names give the renaming something to do, and times one second apart fix the
    // order P0, P1, P2.
    for (int i = 0; i < 3; ++i)
        work->writeJpeg("P" + std::to_string(i) + ".JPG", t0 + i);
    hostile::Session session(work->qpath() + QStringLiteral("/P0.JPG"));
    // Also waits for the first picture and takes its messages, so the folder does not vanish while
    // that picture is still being loaded.
    ASSERT_EQ(session.shown(), Shown::Picture);
    // Copied out now, since the object that knows the path is destroyed on the next line.
    const std::filesystem::path gone = work->path();
    work.reset(); // removes the folder that is the current directory

    // The list outlives the folder: the move to P1 succeeds and it is the loading that fails.
    session.ui->nextButton->click();
    EXPECT_EQ(session.shown(), Shown::Refused);
    session.ui->lastAction->trigger();
    EXPECT_EQ(session.shown(), Shown::Refused);
    session.ui->nextButton->click();       // refused move: the same photo again
    session.window->waitForShownPicture(); // its failure comes from a worker
    // Two messages are due here, the refused move and the refused photo. shown() would answer
    // Neither for such a pair, so the messages are taken directly after an explicit wait.
    const auto refused = session.newMessages();
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].text, QStringLiteral("これより次の画像ファイルはありません"));
    EXPECT_EQ(refused[1].text, QStringLiteral("P2.JPG を表示できません"));

    session.exportAlbum();
    const auto exported = session.newMessages();
    ASSERT_EQ(exported.size(), 2u);
    EXPECT_EQ(exported.back(), failed);
    EXPECT_TRUE(session.dialogs.openedDocuments.isEmpty());

    session.ui->lowerCaseButton->click();
    // A single message: the renaming starts at P0 and stops at its first failure, although P2 is
    // the photo on show. The album keeps the old name.
    EXPECT_EQ(session.newMessages(), std::vector<Message>{cannotRename(QStringLiteral("P0.JPG"))});
    EXPECT_EQ(session.album.at(0).fileName, QStringLiteral("P0.JPG"));
    EXPECT_EQ(session.ui->fileNameLabel->text(), QStringLiteral("P2.JPG"));
    EXPECT_FALSE(std::filesystem::exists(gone)) << "nothing made the folder again";

    // The user opens another folder and goes on.
    TestFolder next;
    next.writeJpeg("next.jpg", t0);
    // The dialog's answer is queued before the click that asks for it.
    session.dialogs.openFileAnswers.push_back(
        {next.qpath() + QStringLiteral("/next.jpg"), QStringLiteral("next.jpg")});
    session.ui->openButton->click();
    // The new folder replaces the old list of three instead of adding to it.
    ASSERT_EQ(session.album.count(), 1);
    EXPECT_EQ(session.shown(), Shown::Picture);
    session.exportAlbum();
    EXPECT_EQ(session.newMessages().back().text,
              next.qpath() + QStringLiteral("の下にshowcase を作成しました"));
}

struct Replacement
{
    const char* what;
    // Gets the full path of the photo and puts something else, or nothing, in its place.
    std::function<void(const std::filesystem::path& photo)> replace;
};

void PrintTo(const Replacement& r, std::ostream* os)
{
    *os << r.what;
}

class PhotoReplaced : public ::testing::TestWithParam<Replacement>
{
};

// The middle photo changes after the scan. Showing it is refused, the export
// fails at its copy and the renaming stops at it; the thing in its place is
// left as it is, and the photos around it still show.
TEST_P(PhotoReplaced, ShowCopyAndRenameRefuseItAndLeaveItAlone)
{
    TestFolder work;
    const std::time_t t0 = localTime(2004, 5, 16, 9, 0, 0);
    // The times fix the order. This name is already in lower case, so Odd.JPG is the first one to
    // be renamed, and Z_last.JPG shows whether the renaming goes on past a failure.
    work.writeJpeg("a_first.jpg", t0);
    work.writeJpeg("Odd.JPG", t0 + 60);
    work.writeJpeg("Z_last.JPG", t0 + 120);
    hostile::Session session(work.qpath() + QStringLiteral("/a_first.jpg"));
    ASSERT_EQ(session.album.count(), 3);
    ASSERT_EQ(session.shown(), Shown::Picture);

    GetParam().replace(work.path() / "Odd.JPG");
    // Taken after the replacement, because that is the state to be preserved. Snapshots leave out
    // "showcase", so the export may write there without upsetting the comparison at the end.
    const hostile::Snapshot before = hostile::snapshot(work.path());

    session.ui->nextButton->click();
    EXPECT_EQ(session.ui->fileNameLabel->text(), QStringLiteral("Odd.JPG"));
    EXPECT_EQ(session.shown(), Shown::Refused);

    session.exportAlbum();
    const auto exported = session.newMessages();
    ASSERT_EQ(exported.size(), 2u);
    EXPECT_EQ(exported.back(), failed);
    EXPECT_EQ(hostile::readBytes(work.path() / "showcase/a_first.jpg"),
              hostile::readBytes(work.path() / "a_first.jpg"))
        << "the copy made before the failure stays";
    // symlink_status looks at the entry itself. A plain exists() follows links and would miss a
    // dangling one copied into the export folder.
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(work.path() / "showcase/Odd.JPG")));

    session.ui->lowerCaseButton->click();
    EXPECT_EQ(session.newMessages(), std::vector<Message>{cannotRename(QStringLiteral("Odd.JPG"))});
    EXPECT_EQ(session.album.at(1).fileName, QStringLiteral("Odd.JPG"));
    EXPECT_EQ(session.album.at(2).fileName, QStringLiteral("Z_last.JPG"))
        << "untouched after the failure";
    // Covers names, contents, link targets and times, so a replacement that was followed,
    // rewritten or deleted would show here.
    EXPECT_EQ(hostile::snapshot(work.path()), before);

    // The failures must not stick: the photos on both sides of the replaced one load again.
    session.ui->firstAction->trigger();
    EXPECT_EQ(session.shown(), Shown::Picture);
    session.ui->lastAction->trigger();
    EXPECT_EQ(session.shown(), Shown::Picture);
}

INSTANTIATE_TEST_SUITE_P(
    Replacements, PhotoReplaced,
    ::testing::Values(Replacement{"removed",
                                  [](const auto& photo) { std::filesystem::remove(photo); }},
                      Replacement{"a folder",
                                  [](const auto& photo) {
                                      std::filesystem::remove(photo);
                                      std::filesystem::create_directory(photo);
                                      // A file inside makes the snapshot notice if the folder's
                                      // contents are touched.
                                      std::ofstream(photo / "inside.txt") << "kept";
                                  }},
                      Replacement{"a named pipe",
                                  [](const auto& photo) {
                                      std::filesystem::remove(photo);
                                      // Opening a pipe for reading blocks until a writer comes, so
                                      // code that opened it like a photo would hang this test. The
                                      // ASSERT leaves just this lambda, not the test.
                                      ASSERT_EQ(mkfifo(photo.c_str(), 0644), 0);
                                  }},
                      Replacement{"a link to nothing",
                                  [](const auto& photo) {
                                      std::filesystem::remove(photo);
                                      // The target is relative to the link's own folder, where no
                                      // such file exists, so following the link fails although the
                                      // entry is there.
                                      std::filesystem::create_symlink("nowhere.jpg", photo);
                                  }},
                      Replacement{"a link to a folder",
                                  [](const auto& photo) {
                                      std::filesystem::remove(photo);
                                      // The real folder stands beside the link and is part of the
                                      // snapshot as well.
                                      std::filesystem::create_directory(photo.parent_path() /
                                                                        "sub");
                                      std::filesystem::create_directory_symlink("sub", photo);
                                  }}),
    CaseName());

} // namespace
