// Browsing and annotation through the window: the four moves, their
// refusals, the rules for storing the comment and the choice, and the state
// of the comment box.

#include "platform/date_text.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The tests compare these texts whole, so a changed character in the window's wording fails them.
// `message` is the second part of the record that each refusal leaves.
const QString noPhotos = QStringLiteral("先に、画像ファイルを指定して下さい");
const QString noEarlier = QStringLiteral("これより前の画像ファイルはありません");
const QString noLater = QStringLiteral("これより次の画像ファイルはありません");
const QString message = QStringLiteral("メッセージ");

// A move as the user asks for it: by its button or by its menu item.
struct Move
{
    const char* name;
    // Pointers to members, because the table is built before there is a window; run() applies them
    // to the controls of the test at hand. One of `button` and `item` is set and the other null.
    QPushButton* WindowControls::*button;
    QAction* WindowControls::*item;
    const char* command; // the window's command that the control runs
};

const Move previous{"previous", &WindowControls::previousButton, nullptr, "showPrevious"};
const Move next{"next", &WindowControls::nextButton, nullptr, "showNext"};
const Move first{"first", nullptr, &WindowControls::firstAction, "showFirst"};
const Move last{"last", nullptr, &WindowControls::lastAction, "showLast"};
const Move moves[] = {previous, next, first, last};

// Clicks the button or triggers the menu item. The buttons are disabled until
// a folder with photos has been opened; while they are, the command runs
// directly, as a click would run it.
void run(const Move& move, MainWindow& window, const WindowControls& ui)
{
    // A disabled QPushButton ignores click(), so without the last branch the tests of an empty
    // album would see no message from the two buttons. The menu items have no such way round: they
    // must answer with an empty album too.
    if (move.item != nullptr)
        (ui.*move.item)->trigger();
    else if ((ui.*move.button)->isEnabled())
        (ui.*move.button)->click();
    else
        runCommand(window, move.command);
}

// Both colours come from the application's palette, so the expectations follow whatever style the
// tests run under.
QColor windowColour()
{
    return QApplication::palette().color(QPalette::Base);
}

QColor buttonFaceColour()
{
    return QApplication::palette().color(QPalette::Button);
}

// Runs each move in the two ways an album can be empty: before a folder was opened, and after
// opening one without photos.
class EmptyAlbum : public WindowTest, public ::testing::WithParamInterface<Move>
{
};

TEST_P(EmptyAlbum, MoveOnlyAsksForAPhotoAtStart)
{
    start();
    // The typed text is the probe: a move that stored would carry it into place 0, and a move that
    // showed a photo would replace it in the box.
    ui->commentEdit->setPlainText(QStringLiteral("typed"));
    run(GetParam(), *window, *ui);

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], (ScriptedDialogs::Message{noPhotos, message}));
    // Place 0 can be read although the album is empty; the index rests there.
    EXPECT_EQ(album.currentIndex(), 0);
    EXPECT_TRUE(album.at(0).comment.isEmpty()) << "nothing is stored";
    EXPECT_TRUE(album.at(0).included);
    EXPECT_TRUE(ui->fileNameLabel->text().isEmpty()) << "nothing is shown";
    EXPECT_EQ(ui->commentEdit->toPlainText(), QStringLiteral("typed"));
}

TEST_P(EmptyAlbum, MoveOnlyAsksForAPhotoAfterAFolderWithoutPhotos)
{
    writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    TestFolder empty;
    empty.write("notes.txt", "x");
    // Although b.jpg is picked, a.jpg is what the window shows afterwards: opening begins at the
    // first photo, not at the picked one.
    startWith("b.jpg");
    // The folder holds no x.jpg; the answer serves to lead the window into a folder whose one file
    // is a text.
    dialogs.openFileAnswers.push_back({empty.qpath() + "/x.jpg", "x.jpg"});
    ui->openButton->click();
    ASSERT_EQ(album.count(), 0);
    ui->commentEdit->setPlainText(QStringLiteral("typed"));
    // Drops what opening the folders may have said, so that the single message counted below is
    // the move's own.
    dialogs.messages.clear();

    run(GetParam(), *window, *ui);

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], (ScriptedDialogs::Message{noPhotos, message}));
    EXPECT_EQ(album.currentIndex(), 0);
    EXPECT_TRUE(album.at(0).comment.isEmpty()) << "the former first place is not written";
    // The window still shows the former folder's photo.
    EXPECT_EQ(ui->fileNameLabel->text(), QStringLiteral("a.jpg"));
    EXPECT_TRUE(nearColour(shownColour(*ui), Qt::red));
    EXPECT_EQ(ui->commentEdit->toPlainText(), QStringLiteral("typed"));
}

// The name of the move ends the test's name, so a failure tells which control it came from.
// GoogleTest takes only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Moves, EmptyAlbum, ::testing::ValuesIn(moves),
                         [](const auto& info) { return std::string(info.param.name); });

// One row: with `photos` photos in the album and number `from` on show, the move must end at `to`.
// Both count from 0, and `to` equals `from` where the move has nowhere to go.
struct MoveCase
{
    const char* what;
    int photos;
    int from;
    Move move;
    int to;
    QString refusal; // empty: the move goes without a message
};

// GoogleTest finds this by its name and argument type; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.what;
}

class Moving : public WindowTest, public ::testing::WithParamInterface<MoveCase>
{
};

// Photo i is filled with colour i, so the colour on show tells which photo was decoded. The length
// of this table limits a row to three photos.
const QColor palette[] = {Qt::red, Qt::green, Qt::blue};

// Traced for "next": a.jpg is left with "typed" in place of "own 0", the index goes from 0 to 1,
// and the window shows b.jpg, "own 1" and green.
TEST_P(Moving, StoresThePhotoLeftThenMovesThenShows)
{
    const MoveCase& c = GetParam();
    std::vector<std::pair<std::string, QColor>> named;
    for (int i = 0; i < c.photos; ++i)
        named.push_back({std::string(1, static_cast<char>('a' + i)) + ".jpg", palette[i]});
    writePhotos(named);
    startWith("a.jpg");
    // A comment of its own for every photo makes a store into the wrong place visible, as it would
    // overwrite one of them.
    for (int i = 0; i < c.photos; ++i)
        annotate(i, QStringLiteral("own %1").arg(i), true);
    showPhoto(c.from);
    // Setting the text stores nothing yet; it is the move that has to carry it into the album.
    ui->commentEdit->setPlainText(QStringLiteral("typed"));
    ASSERT_TRUE(dialogs.messages.empty());

    // A refusal comes after the photo was stored and before anything moved.
    int indexWhileRefused = -1;
    QString storedWhileRefused;
    // Runs inside run(), while the message is open, and so sees the state in between, which the
    // checks after the move can't tell from the final one. It writes to locals of this test, which
    // outlive the call.
    dialogs.whileMessageOpen = [&](const ScriptedDialogs::Message&) {
        indexWhileRefused = album.currentIndex();
        storedWhileRefused = album.at(c.from).comment;
    };
    run(c.move, *window, *ui);

    const auto to = static_cast<std::size_t>(c.to);
    EXPECT_EQ(album.currentIndex(), c.to);
    EXPECT_EQ(album.at(c.from).comment, QStringLiteral("typed"))
        << "the comment goes to the photo that was left";
    for (int i = 0; i < c.photos; ++i) {
        if (i != c.from) {
            EXPECT_EQ(album.at(i).comment, QStringLiteral("own %1").arg(i));
        }
    }
    EXPECT_TRUE(album.at(c.from).included);

    // Expectations are read from the album at `to`, which also covers a move that stays: there the
    // box must still hold "typed", just stored for the same photo.
    EXPECT_EQ(ui->fileNameLabel->text(), album.at(c.to).fileName);
    EXPECT_EQ(ui->commentEdit->toPlainText(), album.at(c.to).comment);
    EXPECT_TRUE(ui->includeButton->isChecked());
    EXPECT_TRUE(nearColour(shownColour(*ui), palette[to]));

    // An empty refusal demands silence, so a message too many fails as well as a missing one.
    if (c.refusal.isEmpty()) {
        EXPECT_TRUE(dialogs.messages.empty());
    } else {
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0], (ScriptedDialogs::Message{c.refusal, message}));
        EXPECT_EQ(indexWhileRefused, c.from);
        EXPECT_EQ(storedWhileRefused, QStringLiteral("typed"));
    }
}

// At an end of the album the moves differ: previous and next refuse with a message, while first
// and last stay where they are and say nothing. With one photo, index 0 is both ends.
INSTANTIATE_TEST_SUITE_P(
    Moves, Moving,
    ::testing::Values(MoveCase{"next", 3, 0, next, 1, {}},
                      MoveCase{"previous", 3, 2, previous, 1, {}},
                      MoveCase{"previous_at_the_first", 3, 0, previous, 0, noEarlier},
                      MoveCase{"next_at_the_last", 3, 2, next, 2, noLater},
                      MoveCase{"first", 3, 2, first, 0, {}}, MoveCase{"last", 3, 0, last, 2, {}},
                      MoveCase{"first_on_the_first", 3, 0, first, 0, {}},
                      MoveCase{"last_on_the_last", 3, 2, last, 2, {}},
                      MoveCase{"previous_with_one_photo", 1, 0, previous, 0, noEarlier},
                      MoveCase{"next_with_one_photo", 1, 0, next, 0, noLater}),
    [](const auto& info) { return std::string(info.param.what); });

// The comment is stored as it stands in the box: a no-break space, a line
// separator and a tab stay themselves; each line break is a line feed.
TEST_F(WindowTest, StoresTheCommentCharacterForCharacter)
{
    writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    startWith("a.jpg");
    // QPlainTextEdit::toPlainText() would turn the no-break space into a space and the line
    // separator into a line feed, so a window that stored its result would fail here.
    const QString pasted = QStringLiteral("a\u00A0b\u2028c\td");
    ui->commentEdit->insertPlainText(pasted);
    ui->commentEdit->setFocus();
    // Return starts a new paragraph, which Qt's document keeps as a paragraph separator; the
    // stored comment must have a line feed in its place.
    QTest::keyClick(ui->commentEdit, Qt::Key_Return);
    QTest::keyClicks(ui->commentEdit, QStringLiteral("e"));
    ui->nextButton->click();
    EXPECT_EQ(album.at(0).comment, pasted + QStringLiteral("\ne"));
}

TEST_F(WindowTest, LastOfAFullAlbumIsPlace200)
{
    const QByteArray photo = solidJpeg(Qt::gray, 8, 8);
    // Places 0 to 200 take 201 photos. The padded numbers and the times one second apart give the
    // same order, p000 to p200, whether sorted by name or by time.
    for (int i = 0; i < 201; ++i)
        photos.write(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')).toStdString(), photo,
                     localTime(2004, 5, 16) + i);
    startWith("p000.jpg");
    ui->lastAction->trigger();
    EXPECT_EQ(album.currentIndex(), 200);
    EXPECT_EQ(ui->fileNameLabel->text(), QStringLiteral("p200.jpg"));
    // One step past place 200 is refused like the end of a small album, and this is the only
    // message of the whole run.
    ui->nextButton->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{noLater});
}

TEST_F(WindowTest, ChoosingLeaveOutStoresCommentAndChoiceAndLocksTheBox)
{
    writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    startWith("a.jpg");
    EXPECT_EQ(ui->commentEdit->palette().color(QPalette::Base), windowColour());
    ui->commentEdit->setPlainText(QStringLiteral("a comment"));

    // The choice stores at once, comment included, without waiting for a move.
    ui->leaveOutButton->click();
    EXPECT_FALSE(album.at(0).included);
    EXPECT_EQ(album.at(0).comment, QStringLiteral("a comment"));
    EXPECT_TRUE(ui->commentEdit->isReadOnly());
    // The locked box takes the colour of a button's face, so the user can see that it won't accept
    // text.
    EXPECT_EQ(ui->commentEdit->palette().color(QPalette::Base), buttonFaceColour());
    EXPECT_EQ(ui->commentEdit->toPlainText(), QStringLiteral("a comment")) << "the text stays";
    EXPECT_FALSE(ui->includeButton->isChecked());

    // Choosing the photo again must undo both signs of the lock, the read-only state and the
    // colour.
    ui->includeButton->click();
    EXPECT_TRUE(album.at(0).included);
    EXPECT_FALSE(ui->commentEdit->isReadOnly());
    EXPECT_EQ(ui->commentEdit->palette().color(QPalette::Base), windowColour());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WindowTest, MovingOntoALeftOutPhotoLocksTheBoxAndMovingOnUnlocksIt)
{
    writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::green}, {"c.jpg", Qt::blue}});
    startWith("a.jpg");
    // Changes the album behind the window's back while photo 0 stays on show, so the lock can only
    // come from the move that follows.
    annotate(1, QStringLiteral("left out"), false);
    ASSERT_EQ(album.currentIndex(), 0);

    ui->nextButton->click();
    EXPECT_TRUE(ui->leaveOutButton->isChecked());
    EXPECT_FALSE(ui->includeButton->isChecked());
    EXPECT_TRUE(ui->commentEdit->isReadOnly());
    EXPECT_EQ(ui->commentEdit->palette().color(QPalette::Base), buttonFaceColour());
    EXPECT_EQ(ui->commentEdit->toPlainText(), QStringLiteral("left out"));

    ui->nextButton->click();
    // Leaving photo 1 stores the choice again from the radio buttons. Had the move set them
    // wrongly, the photo would be included from now on without the user's doing.
    EXPECT_FALSE(album.at(1).included) << "stored as it was shown";
    EXPECT_TRUE(ui->includeButton->isChecked());
    EXPECT_FALSE(ui->commentEdit->isReadOnly());
    EXPECT_EQ(ui->commentEdit->palette().color(QPalette::Base), windowColour());
}

TEST_F(WindowTest, StoringWithNeitherChoiceSelectedLeavesThePhotoOut)
{
    // Over an album opened before it, the window has shown no photo yet, so
    // neither choice is selected when the first move stores the shown photo.
    writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    // Opened on the album itself, not through the window's button, so that the window made next
    // finds photos but has shown none.
    ASSERT_EQ(album.open({photos.qpath(), photos.qpath()}), album::Album::OpenResult::Opened);
    start();
    ASSERT_FALSE(ui->includeButton->isChecked() || ui->leaveOutButton->isChecked());
    ui->commentEdit->setPlainText(QStringLiteral("x"));
    // The index is 0 already, so this move stores into the very photo that it then shows.
    ui->firstAction->trigger();
    EXPECT_EQ(album.at(0).comment, QStringLiteral("x"));
    // The store takes "included" from the include button alone; with neither selected that is
    // false.
    EXPECT_FALSE(album.at(0).included);
}

TEST_F(WindowTest, ChoiceWithAnEmptyAlbumStoresIntoPlace0UntilTheNextFolder)
{
    start();
    ui->commentEdit->setPlainText(QStringLiteral("before any folder"));
    // Unlike a move, a choice isn't refused while the album is empty.
    ui->leaveOutButton->click();
    EXPECT_EQ(album.at(0).comment, QStringLiteral("before any folder"));
    EXPECT_FALSE(album.at(0).included);
    EXPECT_TRUE(ui->commentEdit->isReadOnly());
    EXPECT_TRUE(dialogs.messages.empty());

    // The new photo takes the same place 0. If opening didn't reset the place, a.jpg would inherit
    // the old comment and be left out.
    writePhotos({{"a.jpg", Qt::red}});
    dialogs.openFileAnswers.push_back({photoPath("a.jpg"), "a.jpg"});
    ui->openButton->click();
    EXPECT_TRUE(album.at(0).comment.isEmpty());
    EXPECT_TRUE(album.at(0).included);
    EXPECT_FALSE(ui->commentEdit->isReadOnly());
    EXPECT_TRUE(ui->commentEdit->toPlainText().isEmpty());
}

TEST_F(WindowTest, StretchesEveryPictureToTheWholeBox)
{
    // An upright picture, red on the left, blue on the right: stretched, not
    // fitted, both colours reach the box's edges.
    QImage upright(30, 60, QImage::Format_RGB32);
    // The left 15 of 30 columns turn red, which puts the border at x = 320 once the picture is 640
    // wide.
    upright.fill(Qt::blue);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 15; ++x)
            upright.setPixelColor(x, y, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    upright.save(&buffer, "JPEG", 95);
    photos.write("upright.jpg", bytes);

    startWith("upright.jpg");
    const QImage shown = ui->pictureLabel->pixmap().toImage();
    EXPECT_EQ(shown.size(), QSize(640, 480));
    EXPECT_EQ(ui->pictureLabel->size(), QSize(640, 480));
    // Fitted to the height, the picture would be 240 wide, and centred it would span 200 to 440:
    // columns 2 and 637 would miss it. Columns 250 and 390 keep 70 pixels off the border, where
    // compression and scaling mix the colours.
    for (const int y : {2, 240, 477}) {
        EXPECT_TRUE(nearColour(shown.pixelColor(2, y), Qt::red)) << y;
        EXPECT_TRUE(nearColour(shown.pixelColor(250, y), Qt::red)) << y;
        EXPECT_TRUE(nearColour(shown.pixelColor(390, y), Qt::blue)) << y;
        EXPECT_TRUE(nearColour(shown.pixelColor(637, y), Qt::blue)) << y;
    }
}

// A photo that cannot be shown: the show goes on with a grey box, then says
// so. Nothing else may change about the photos.
struct BrokenCase
{
    const char* what;
    // Takes the folder and the name, so the same damage can be done to b.jpg in one suite and to
    // a.jpg in the other.
    std::function<void(TestFolder&, const std::string&)> breakIt;
};

void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.what;
}

class BrokenPicture : public WindowTest, public ::testing::WithParamInterface<BrokenCase>
{
protected:
    // The photos on either side of b.jpg stay whole, so a test can arrive at the broken one from a
    // good photo and go on to another.
    void SetUp() override
    {
        WindowTest::SetUp();
        writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::green}, {"c.jpg", Qt::blue}});
    }
};

TEST_P(BrokenPicture, MoveShowsTheWholePhotoWithAGreyBoxThenSaysSo)
{
    startWith("a.jpg");
    // Annotated before the damage and left out, so the test can tell that comment, choice and lock
    // still come through when the picture doesn't.
    annotate(1, QStringLiteral("own 1"), false);
    // The damage comes after the folder was opened: the album already lists b.jpg, and even a
    // deleted file is met only when its turn comes to be shown.
    GetParam().breakIt(photos, "b.jpg");
    ui->commentEdit->setPlainText(QStringLiteral("typed 0"));
    ASSERT_TRUE(dialogs.messages.empty());

    // While the message is open the window already holds photo 1.
    QString nameShown, commentShown;
    bool leftOutShown = false, greyShown = false;
    // What the window holds is noted while the message is open; checked only afterwards, a window
    // that filled its controls after the message would pass too.
    dialogs.whileMessageOpen = [&](const ScriptedDialogs::Message&) {
        nameShown = ui->fileNameLabel->text();
        commentShown = ui->commentEdit->toPlainText();
        leftOutShown = ui->leaveOutButton->isChecked() && ui->commentEdit->isReadOnly();
        greyShown = showsGreyBox(*ui);
    };
    ui->nextButton->click();
    window->waitForShownPicture(); // the failure comes from the decoder's thread

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              (ScriptedDialogs::Message{QStringLiteral("b.jpg を表示できません"),
                                        QStringLiteral("エラー")}));
    EXPECT_EQ(album.currentIndex(), 1);
    EXPECT_EQ(album.at(0).comment, QStringLiteral("typed 0"));
    EXPECT_EQ(nameShown, QStringLiteral("b.jpg"));
    EXPECT_EQ(commentShown, QStringLiteral("own 1"));
    EXPECT_TRUE(leftOutShown);
    EXPECT_TRUE(greyShown);
    // The expected date is the one the album holds, so it must appear even where the file itself
    // is gone.
    EXPECT_EQ(ui->dateLabel->text(), platform::dateTextGeneral(album.at(1).modified));

    // The user goes on: what is typed now belongs to photo 1.
    ui->includeButton->click();
    ui->commentEdit->setPlainText(QStringLiteral("typed 1"));
    ui->nextButton->click();
    EXPECT_EQ(album.at(1).comment, QStringLiteral("typed 1"));
    EXPECT_TRUE(album.at(1).included);
    EXPECT_EQ(album.at(0).comment, QStringLiteral("typed 0"));
    EXPECT_EQ(ui->fileNameLabel->text(), QStringLiteral("c.jpg"));
    EXPECT_TRUE(nearColour(shownColour(*ui), Qt::blue));
    // Still the one message: storing for the broken photo and moving on to a whole one report
    // nothing more.
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

using BrokenOldest = BrokenPicture;

// The alias gives this test a suite name of its own, and with it a list of cases of its own, on
// the same fixture.
TEST_P(BrokenOldest, OpeningStillHandsOverWithAllFourButtons)
{
    const auto oldest = photos.path() / "a.jpg";
    // Damaging the file by writing to it sets its time to now, which would make a.jpg the newest
    // and open the folder on another photo. So the time is kept here and put back after the
    // damage.
    const auto time = std::filesystem::last_write_time(oldest);
    GetParam().breakIt(photos, "a.jpg");
    std::filesystem::last_write_time(oldest, time); // still the oldest
    // b.jpg is picked and whole; the one message must therefore be about a.jpg, the photo that
    // opening shows first.
    startWith("b.jpg");
    EXPECT_EQ(dialogs.messageTexts(), QStringList{QStringLiteral("a.jpg を表示できません")});
    EXPECT_EQ(ui->fileNameLabel->text(), QStringLiteral("a.jpg"));
    EXPECT_TRUE(showsGreyBox(*ui));
    for (QPushButton* b :
         {ui->previousButton, ui->nextButton, ui->exportButton, ui->lowerCaseButton})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // The broken first photo must not block the way: the next one shows as usual.
    ui->nextButton->click();
    EXPECT_EQ(ui->fileNameLabel->text(), QStringLiteral("b.jpg"));
    EXPECT_TRUE(nearColour(shownColour(*ui), Qt::green));
}

// A sound picture in the wrong format: a decoder that chose the format by content would show it
// instead of the grey box. Yellow is the colour of none of the three photos.
QByteArray pngBytes()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// "deleted" has to stay first, because the suite for opening a folder skips the first case by
// position.
const BrokenCase brokenCases[] = {
    BrokenCase{
        "deleted",
        [](TestFolder& f, const std::string& name) { std::filesystem::remove(f.path() / name); }},
    BrokenCase{"truncated",
               [](TestFolder& f, const std::string& name) {
                   // Half of the file still begins as a JPEG does, so the failure shows only once
                   // the decoder runs out of data.
                   const QByteArray whole = f.read(name);
                   std::filesystem::resize_file(f.path() / name,
                                                static_cast<std::uintmax_t>(whole.size() / 2));
               }},
    BrokenCase{"zero_bytes",
               [](TestFolder& f, const std::string& name) {
                   std::filesystem::resize_file(f.path() / name, 0);
               }},
    BrokenCase{"text", [](TestFolder& f,
                          const std::string& name) { f.write(name, "not a picture at all\n"); }},
    BrokenCase{"png_content",
               [](TestFolder& f, const std::string& name) { f.write(name, pngBytes()); }}};

INSTANTIATE_TEST_SUITE_P(Pictures, BrokenPicture, ::testing::ValuesIn(brokenCases),
                         [](const auto& info) { return std::string(info.param.what); });

// A deleted photo is not listed, so opening the folder meets only the others.
INSTANTIATE_TEST_SUITE_P(Pictures, BrokenOldest,
                         ::testing::ValuesIn(std::begin(brokenCases) + 1, std::end(brokenCases)),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace

namespace {

// Once a folder is open, a current directory moved elsewhere (by a dialog,
// by another part of the system) to photos of the same names changes nothing:
// the moves show, the renaming renames and the export copies the work
// folder's photos.
TEST_F(WindowTest, CurrentDirectoryElsewhereLeavesTheWorkToTheWorkFolder)
{
    // Names in capitals give the lower-case button something to rename.
    writePhotos({{"A.JPG", Qt::red}, {"B.JPG", Qt::blue}});
    program.write("def_list.txt", "line");
    TestFolder decoy;
    // Same names, other colours: a photo looked up through the current directory would show green
    // or yellow where red or blue is expected.
    decoy.write("A.JPG", solidJpeg(Qt::green), localTime(2004, 5, 16));
    decoy.write("B.JPG", solidJpeg(Qt::yellow), localTime(2004, 5, 17));
    startWith("A.JPG");
    // Entered only after the folder was opened, so the work folder was settled while the current
    // directory was still another.
    decoy.enter();
    // Names and bytes of everything in the decoy, so a renamed file or an export that landed there
    // shows up in the comparison below.
    const auto decoyBefore = snapshot(decoy.path());

    ui->nextButton->click();
    EXPECT_TRUE(nearColour(shownColour(*ui), Qt::blue));
    ui->lowerCaseButton->click();
    // The answer must be waiting before the click, as the export asks for its title while the
    // click is being handled.
    dialogs.inputAnswers.push_back(QStringLiteral("title"));
    ui->exportButton->click();

    EXPECT_EQ(
        dialogs.messageTexts(),
        (QStringList{QStringLiteral("画像ファイル名を小文字にしました"),
                     photos.qpath() +
                         QStringLiteral("の下にshowcase を作成します。既に有るなら削除して下さい"),
                     photos.qpath() + QStringLiteral("の下にshowcase を作成しました")}));
    EXPECT_EQ(snapshot(decoy.path()), decoyBefore);
    EXPECT_EQ(entries(photos.path() / "showcase"),
              (std::vector<std::string>{"a.jpg", "b.jpg", "index.html"}));
    // The copy must match byte for byte, so an export that encoded the picture anew, or took the
    // decoy's yellow one, fails.
    EXPECT_EQ(photos.read("showcase/b.jpg"), photos.read("b.jpg"));
    // Going back reads the first photo again after the renaming, so the album must have taken over
    // the new name.
    ui->previousButton->click();
    EXPECT_TRUE(nearColour(shownColour(*ui), Qt::red)) << "under its new name";
}

} // namespace
