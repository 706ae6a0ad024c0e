// Photos and folders dropped on the window: opened as the open dialog opens
// a chosen file, or refused, as the cursor shows before the drop.

#include "album/album_fixture.h"
#include "album/journal.h"
#include "support/case_name.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>
#include <QUrl>
#include <functional>

namespace {

// What the window answered to one drag over `target` and its drop.
struct Answers
{
    // Each answer is true when the event was accepted with an action other than IgnoreAction.
    bool enter = false;
    bool move = false;
    bool drop = false;
};

// Sends the three events in the order of a real drag. Qt remembers the widget that accepted the
// enter and passes the move and the drop on to it, so the enter has to come first.
Answers dragAndDrop(QWidget* target, const QMimeData& data)
{
    // The events carry positions in the target's own coordinates, hence the centre of its rect()
    // and not of the window.
    const QPoint at = target->rect().center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    Answers answers;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    // Each event starts out refused, so that an acceptance found afterwards was given by a widget
    // and is not left over from the event's construction.
    enter.ignore();
    QApplication::sendEvent(target, &enter);
    // Acceptance alone is not enough: an event accepted with IgnoreAction still shows the user a
    // refusal.
    answers.enter = enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction;
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    move.ignore();
    QApplication::sendEvent(target, &move);
    answers.move = move.isAccepted() && move.dropAction() != Qt::IgnoreAction;
    QDropEvent drop(at, actions, &data, Qt::NoButton, Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(target, &drop);
    answers.drop = drop.isAccepted() && drop.dropAction() != Qt::IgnoreAction;
    return answers;
}

QList<QUrl> files(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

enum class Target
{
    Window,
    Picture,
    CommentBox,
};

struct DropCase
{
    const char* what;
    // The dropped data, given the photo folder and the other folder.
    std::function<void(QMimeData&, const QString& photos, const QString& other)> fill;
    // The widget under the cursor. Whichever it is, a drop that is taken must have the same
    // result.
    Target target;
    bool taken; // the other folder opens; else nothing changes
};

void PrintTo(const DropCase& c, std::ostream* os)
{
    *os << c.what;
}

// The window on a folder with one photo, and another folder to drop.
class DropTest : public WindowTest
{
protected:
    TestFolder other;

    // The base class sets up first, since writePhotos needs its folders. The other folder gets two
    // photos and a text file, so a count of 2 later shows that the text file was passed over.
    void SetUp() override
    {
        WindowTest::SetUp();
        writePhotos({{"a.jpg", Qt::red}});
        other.write("x.jpg", solidJpeg(Qt::blue), localTime(2004, 5, 16));
        other.write("y.jpg", solidJpeg(Qt::green), localTime(2004, 5, 17));
        other.write("notes.txt", "not a photo", localTime(2004, 5, 18));
    }
};

class Drop : public DropTest, public ::testing::WithParamInterface<DropCase>
{
protected:
    QWidget* target() const
    {
        switch (GetParam().target) {
        case Target::Picture:
            return ui->pictureLabel;
        case Target::CommentBox:
            // A text edit is a scroll area, and the mouse and drag events over its text go to the
            // viewport, not to the edit itself.
            return ui->commentEdit->viewport();
        // Leaves the switch for the return below it, which gives the window itself.
        case Target::Window:
            break;
        }
        return window.get();
    }
};

// A comment is typed first, so both outcomes can be told from it: after a taken drop it has moved
// to the old folder's journal and the box is empty; after a refusal it still stands in the box.
TEST_P(Drop, OpensAsTheOpenDialogOrIsRefused)
{
    const DropCase& c = GetParam();
    startWith("a.jpg");
    showActive();
    ui->commentEdit->setFocus();
    QTest::keyClicks(ui->commentEdit, QStringLiteral("typed"));
    QMimeData data;
    // The paths exist only once the fixture has made its folders, so the case brings a function to
    // fill the data and not the data itself.
    c.fill(data, photos.qpath(), other.qpath());

    const Answers answers = dragAndDrop(target(), data);

    EXPECT_EQ(answers.enter, c.taken);
    EXPECT_EQ(answers.move, c.taken);
    EXPECT_EQ(answers.drop, c.taken);
    EXPECT_TRUE(dialogs.messages.empty());
    // The scripted dialogs note the filter of each open dialog, so an empty list means that none
    // was asked for.
    EXPECT_TRUE(dialogs.openFileFilters.isEmpty()) << "no dialog on the way";
    if (c.taken) {
        EXPECT_EQ(album.folder(), (album::WorkFolder{other.qpath(), other.qpath()}));
        EXPECT_EQ(album.count(), 2);
        // The first photo of the folder is shown, even in the cases that drop "y.jpg": the dropped
        // file chooses the folder, not the photo.
        EXPECT_EQ(ui->fileNameLabel->text(), QStringLiteral("x.jpg"));
        EXPECT_EQ(ui->commentEdit->toPlainText(), QString());
        // JPEG compression shifts colours a little, so the shown one is compared with a tolerance.
        EXPECT_TRUE(nearColour(shownColour(*ui), Qt::blue));
        // What was typed in the folder left stays in its journal.
        window->waitForJournal();
        // Read after waitForJournal(), as the entry may not have been written before that. It
        // belongs to the folder that was left, not to the one now open.
        EXPECT_EQ(journalOfPhotos(),
                  (std::vector<album::JournalEntry>{
                      {QStringLiteral("a.jpg"), QStringLiteral("typed"), true}}));
    } else {
        EXPECT_EQ(album.folder().path, photos.qpath());
        EXPECT_EQ(ui->fileNameLabel->text(), QStringLiteral("a.jpg"));
        EXPECT_EQ(ui->commentEdit->toPlainText(), QStringLiteral("typed"));
    }
}

// Fills in both forms so that the comment box is tempted: were the window not to take the drop
// there, the text could end up in the comment.
void urls(QMimeData& data, const QList<QUrl>& list)
{
    data.setUrls(list);
    // File managers give the paths as text too, which the comment box would
    // take.
    QStringList texts;
    for (const QUrl& url : list)
        texts.append(url.toString());
    data.setText(texts.join(QLatin1Char('\n')));
}

INSTANTIATE_TEST_SUITE_P(
    Window, Drop,
    ::testing::Values(
        DropCase{
            "one photo",
            [](QMimeData& d, const QString&, const QString& o) { urls(d, files({o + "/y.jpg"})); },
            Target::Window, true},
        DropCase{"several files: the first",
                 [](QMimeData& d, const QString& p, const QString& o) {
                     // Files from two folders: the first decides, so the other folder opens
                     // although the second file lies in the folder already open.
                     urls(d, files({o + "/y.jpg", p + "/a.jpg"}));
                 },
                 Target::Window, true},
        DropCase{"a folder",
                 [](QMimeData& d, const QString&, const QString& o) { urls(d, files({o})); },
                 Target::Window, true},
        DropCase{"a folder with a closing slash",
                 [](QMimeData& d, const QString&, const QString& o) { urls(d, files({o + "/"})); },
                 Target::Window, true},
        DropCase{"a file that is no JPEG opens its folder as in the dialog",
                 [](QMimeData& d, const QString&, const QString& o) {
                     // The file only names its folder; the photos in it are shown as in the cases
                     // before.
                     urls(d, files({o + "/notes.txt"}));
                 },
                 Target::Window, true},
        DropCase{
            "on the picture",
            [](QMimeData& d, const QString&, const QString& o) { urls(d, files({o + "/y.jpg"})); },
            Target::Picture, true},
        DropCase{
            "on the comment box",
            [](QMimeData& d, const QString&, const QString& o) { urls(d, files({o + "/y.jpg"})); },
            Target::CommentBox, true},
        DropCase{"a web address",
                 [](QMimeData& d, const QString&, const QString&) {
                     urls(d, {QUrl(QStringLiteral("https://example.com/photos/y.jpg"))});
                 },
                 Target::Window, false},
        DropCase{"a web address first, then a file",
                 [](QMimeData& d, const QString&, const QString& o) {
                     // Again the first address decides: a web address in front refuses the whole
                     // drop, although a usable file follows.
                     urls(d, {QUrl(QStringLiteral("https://example.com/y.jpg")),
                              QUrl::fromLocalFile(o + "/y.jpg")});
                 },
                 Target::Window, false},
        DropCase{"text without a file",
                 [](QMimeData& d, const QString&, const QString& o) { d.setText(o + "/y.jpg"); },
                 Target::Window, false}),
    CaseName());

// While a box is up, an export or a rename runs, a drop is refused and
// nothing changes.
TEST_F(DropTest, IsRefusedWhileABoxIsUp)
{
    startWith("a.jpg");
    showActive();
    QDialog box(window.get());
    // open() returns at once, unlike exec(), so the test can go on and drop while the box is up.
    box.open(); // window-modal, as a message box
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QMimeData data;
    // The same data is taken in the "one photo" case, so the refusal here comes from the box and
    // not from the data.
    urls(data, files({other.qpath() + "/y.jpg"}));

    const Answers answers = dragAndDrop(window.get(), data);

    EXPECT_FALSE(answers.enter || answers.move || answers.drop);
    EXPECT_EQ(album.folder().path, photos.qpath());
    box.reject();
}

TEST_F(DropTest, IsRefusedDuringAnExportAndARename)
{
    // The export fills in this template, so it is put beside the program before the window starts.
    program.write("def_list.txt", albumTemplate());
    startWith("a.jpg");
    QMimeData data;
    urls(data, files({other.qpath() + "/y.jpg"}));
    std::vector<std::pair<QString, Answers>> seen;
    // The hooks run from within the commands clicked below, so the drops come in the middle of the
    // export and the rename. Each answer is kept with the moment it belongs to.
    dialogs.whileMessageOpen = [&](const ScriptedDialogs::Message& message) {
        seen.emplace_back(message.text, dragAndDrop(window.get(), data));
    };
    dialogs.atProgress = [&](int done) {
        seen.emplace_back(QStringLiteral("progress %1").arg(done), dragAndDrop(window.get(), data));
    };

    ui->exportButton->click();
    ui->lowerCaseButton->click();

    QStringList moments;
    // This loop would pass on an empty list, so the checks after it make sure that the expected
    // moments were really tried.
    for (const auto& [when, answers] : seen) {
        moments.append(when);
        EXPECT_FALSE(answers.enter || answers.move || answers.drop) << when.toStdString();
    }
    // Tried within the export, before and after its copies, and within the
    // rename.
    EXPECT_TRUE(moments.contains(
        photos.qpath() + QStringLiteral("の下にshowcase を作成します。既に有るなら削除して下さい")))
        << moments.join(QLatin1Char('|')).toStdString();
    // The album holds one photo, so this is the moment at which its copy is reported.
    EXPECT_TRUE(moments.contains(QStringLiteral("progress 1")));
    EXPECT_TRUE(moments.contains(QStringLiteral("画像ファイル名を小文字にしました")));
    EXPECT_EQ(album.folder().path, photos.qpath());
}

} // namespace
