// Lower-case renaming as the window runs it: the album and the files on
// disk, the name label, the messages, and what the window leaves alone.

#include "album/album.h"
#include "album/album_fixture.h"
#include "platform/native_names.h"
#include "window_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;

using Message = ScriptedDialogs::Message;

// Clicks the lower-case button of a window opened on a temporary folder and compares the outcome
// in the album's names, the directory listing, the name label and the recorded messages. A fixture
// object writes the photos with rising times, makes their folder current and opens it, so album
// indexes follow the order of the name list a test passes in. Expected album names are therefore
// in that order, while expected directory entries are in byte order, capitals first. The scripted
// dialogs collect messages across clicks, so a test that wants just the latest has to clear them.
const Message renamedMessage{QStringLiteral("画像ファイル名を小文字にしました"),
                             QStringLiteral("メッセージ")};

// The window on a folder of photos, which it runs from too, started on the
// oldest.
class WindowRenaming : public TestWindow
{
public:
    // The list must not be empty, as its first name is the one opened. Times rise by a minute from
    // 9:00, so A.JPG, DSC1.JPG, C.JPG keep that order in the album although it is not
    // alphabetical.
    explicit WindowRenaming(const std::vector<std::string>& names)
    {
        int minute = 0;
        for (const std::string& name : names)
            photos.writeJpeg(name, localTime(2004, 5, 16, 9, minute++));
        photos.enter();
        open(photoPath(names.front()), photos.path());
    }
};

TEST(RenamingWindow, RenamesAndLeavesTheShownPhotoAlone)
{
    WindowRenaming fx({"DSC00001.JPG", "DSC00002.JPG", "Img3.jpg"});
    // Two moves lead from index 0 to 2 and leave out the photo at 1 on the way, so the rename
    // meets an excluded photo and unsaved text together.
    fx.ui->nextButton->click();
    fx.ui->leaveOutButton->click();
    fx.ui->nextButton->click();
    fx.ui->commentEdit->setPlainText(QStringLiteral("未保存のコメント"));
    fx.window->waitForShownPicture();
    const QString date = fx.ui->dateLabel->text();
    // A pixmap set anew gets another cache key even if its pixels are equal, so an unchanged key
    // shows that the rename did not reload the picture. The wait comes first so that the key is
    // that of the finished picture.
    const qint64 picture = fx.ui->pictureLabel->pixmap().cacheKey();
    ASSERT_EQ(fx.album.currentIndex(), 2);

    // The second click finds the names already in lower case and still has to report: one message
    // after the first click, two after the second.
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        fx.ui->lowerCaseButton->click();

        EXPECT_EQ(albumNames(fx.album),
                  (std::vector<std::string>{"dsc00001.jpg", "dsc00002.jpg", "img3.jpg"}));
        EXPECT_EQ(entries(fx.photos.path()),
                  (std::vector<std::string>{"dsc00001.jpg", "dsc00002.jpg", "img3.jpg"}));
        EXPECT_EQ(fx.ui->fileNameLabel->text(), QStringLiteral("img3.jpg"));
        EXPECT_EQ(fx.dialogs.messages, std::vector<Message>(click, renamedMessage));

        // The box keeps what was typed and the album does not get it yet.
        EXPECT_EQ(fx.ui->commentEdit->toPlainText(), QStringLiteral("未保存のコメント"));
        EXPECT_TRUE(fx.album.at(2).comment.isEmpty());
        EXPECT_EQ(fx.ui->dateLabel->text(), date);
        EXPECT_EQ(fx.ui->pictureLabel->pixmap().cacheKey(), picture);
        EXPECT_TRUE(fx.ui->includeButton->isChecked());
        EXPECT_FALSE(fx.album.at(1).included);
        EXPECT_EQ(fx.album.currentIndex(), 2);
    }
}

TEST(RenamingWindow, EmptyAlbumRenamesNothingAndStillReports)
{
    // A later folder that held no photo leaves the former places as they were.
    WindowRenaming fx({"DSC1.JPG"});
    TestFolder empty;
    fx.dialogs.openFileAnswers.push_back(
        {empty.qpath() + QStringLiteral("/x.jpg"), QStringLiteral("x.jpg")});
    fx.ui->openButton->click();
    ASSERT_EQ(fx.album.count(), 0);
    // Blanked so that the name expected below can only come from the click. The messages are
    // cleared because opening the empty folder reported too.
    fx.ui->fileNameLabel->setText(QString());
    fx.dialogs.messages.clear();

    fx.ui->lowerCaseButton->click();

    EXPECT_EQ(fx.ui->fileNameLabel->text(), QStringLiteral("DSC1.JPG"));
    EXPECT_EQ(fx.dialogs.messages, std::vector<Message>{renamedMessage});
    EXPECT_EQ(entries(fx.photos.path()), std::vector<std::string>{"DSC1.JPG"});
    EXPECT_TRUE(entries(empty.path()).empty());
}

struct FailedRename
{
    const char* what;
    std::vector<std::string> photos; // oldest first
    // Runs between opening and the click, so the album still lists what the folder held before. A
    // plain function pointer takes lambdas without captures only.
    void (*afterOpen)(const fs::path& folder);
    std::vector<std::string> albumAfter;
    std::vector<std::string> diskAfter;
};

void PrintTo(const FailedRename& c, std::ostream* os)
{
    *os << c.what;
}

class RenamingFailure : public ::testing::TestWithParam<FailedRename>
{
};

// The failing photo is second in the album: the one before it keeps its new name, and those after
// it are not touched. The label shows a.jpg because the first photo is on display and its rename
// succeeded.
TEST_P(RenamingFailure, StopsAtThePhotoAndPutsItsNameBack)
{
    const FailedRename& c = GetParam();
    WindowRenaming fx(c.photos);
    std::map<std::string, QByteArray> contents;
    for (const std::string& name : c.photos)
        contents[name] = fx.photos.read(name);
    c.afterOpen(fx.photos.path());

    fx.ui->lowerCaseButton->click();

    EXPECT_EQ(albumNames(fx.album), c.albumAfter);
    EXPECT_EQ(entries(fx.photos.path()), c.diskAfter);
    EXPECT_EQ(fx.ui->fileNameLabel->text(), QStringLiteral("a.jpg"));
    EXPECT_EQ(fx.dialogs.messages,
              (std::vector<Message>{{QStringLiteral("DSC1.JPG の名前を変更できませんでした"),
                                     QStringLiteral("エラー")}}));
    // Every file still holds its own bytes.
    EXPECT_EQ(fx.photos.read("a.jpg"), contents["A.JPG"]);
    EXPECT_EQ(fx.photos.read("C.JPG"), contents["C.JPG"]);
    // Which of the two names exists depends on the case. With the name taken, both files are
    // compared, which would reveal one overwriting the other; with the file removed, neither is.
    // The count check also keeps operator[] from adding an empty entry for a name that was never
    // written.
    for (const std::string name : {"DSC1.JPG", "dsc1.jpg"}) {
        if (contents.count(name) != 0 && fs::exists(fx.photos.path() / name)) {
            EXPECT_EQ(fx.photos.read(name), contents[name]) << name;
        }
    }
}

// The first case needs a file system that tells DSC1.JPG from dsc1.jpg, as both lie in one folder.
// In the second, the album keeps the entry DSC1.JPG although its file is gone.
INSTANTIATE_TEST_SUITE_P(Cases, RenamingFailure,
                         ::testing::Values(FailedRename{"lower_case_name_taken",
                                                        {"A.JPG", "DSC1.JPG", "C.JPG", "dsc1.jpg"},
                                                        [](const fs::path&) {},
                                                        {"a.jpg", "DSC1.JPG", "C.JPG", "dsc1.jpg"},
                                                        {"C.JPG", "DSC1.JPG", "a.jpg", "dsc1.jpg"}},
                                           FailedRename{"file_removed_after_opening",
                                                        {"A.JPG", "DSC1.JPG", "C.JPG"},
                                                        [](const fs::path& folder) {
                                                            fs::remove(folder / "DSC1.JPG");
                                                        },
                                                        {"a.jpg", "DSC1.JPG", "C.JPG"},
                                                        {"C.JPG", "a.jpg"}}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
