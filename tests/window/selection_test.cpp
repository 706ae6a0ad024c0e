// Choosing a folder through the window and the album's hand-over to it.

#include "platform/files.h"
#include "window_fixture.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Opens folders through the command line, the open button and the menu, and checks what reaches
// the album, the controls and the message list. A test queues the answer of the file dialog before
// it triggers the command, then reads back the messages and, in some tests, the filter and start
// folder the dialog was given. The chosen file serves to name a folder: the window then shows the
// oldest photo there, whichever file was picked. The process's current directory is shared state
// too, and opening a folder is expected to leave it alone.
const QString nothingFound = QStringLiteral("検索対象ありませんでした。");

bool photoCommandsEnabled(const WindowControls& ui)
{
    return ui.previousButton->isEnabled() && ui.nextButton->isEnabled() &&
           ui.exportButton->isEnabled() && ui.lowerCaseButton->isEnabled();
}

// Not the negation of the check above: with some of the four buttons enabled and others not, both
// return false. Tests that expect a uniform state therefore fail on a mixed one.
bool photoCommandsDisabled(const WindowControls& ui)
{
    return !ui.previousButton->isEnabled() && !ui.nextButton->isEnabled() &&
           !ui.exportButton->isEnabled() && !ui.lowerCaseButton->isEnabled();
}

// Records the buttons in the order they become enabled, with the name the
// window showed at that moment.
class EnableRecorder : public QObject
{
public:
    // Keeps a reference to the controls, so they must outlive the recorder. Qt drops the event
    // filters by itself when the recorder is destroyed.
    explicit EnableRecorder(const WindowControls& ui) : ui_(ui)
    {
        for (QPushButton* b :
             {ui.nextButton, ui.previousButton, ui.exportButton, ui.lowerCaseButton})
            b->installEventFilter(this);
    }
    QStringList order;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event comes for disabling as well, and by then the widget already has its new state,
        // so isEnabled() picks out the enabling. The cast holds because the filter is installed on
        // push buttons alone.
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget*>(watched)->isEnabled())
            order.append(watched->objectName() + QLatin1Char('@') + ui_.fileNameLabel->text());
        // Lets the event go on to the button, which still has to react to its new state.
        return false;
    }

private:
    const WindowControls& ui_;
};

TEST_F(WindowTest, OpeningShowsTheOldestThenEnablesTheFourButtonsInOrder)
{
    writePhotos({{"old.jpg", Qt::red}, {"new.jpg", Qt::blue}});
    start();
    // Installed after the start, while the buttons are still disabled, so the list holds just what
    // opening the folder does. Comparing the whole list also catches a button enabled twice.
    EnableRecorder recorder(*ui);
    dialogs.openFileAnswers.push_back({photoPath("new.jpg"), "new.jpg"});
    ui->openButton->click();

    EXPECT_EQ(recorder.order, (QStringList{"nextButton@old.jpg", "previousButton@old.jpg",
                                           "exportButton@old.jpg", "lowerCaseButton@old.jpg"}));
    EXPECT_TRUE(nearColour(shownColour(*ui), Qt::red));
    EXPECT_EQ(ui->dateLabel->text(), QStringLiteral("2004/05/16 12:00:00"));
    EXPECT_TRUE(ui->includeButton->isChecked());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WindowTest, EmptyFolderSaysSoWithoutATitleAndLeavesTheWindowAlone)
{
    writePhotos({{"a.jpg", Qt::red}});
    TestFolder empty;
    // The folder has a file but no photo, so it is the lack of JPEG files that is reported.
    empty.write("notes.txt", "x");

    // Once at start, once after a folder with photos.
    for (const bool afterPhotos : {false, true}) {
        dialogs.messages.clear();
        start(afterPhotos ? photoPath("a.jpg") : QString());
        ui->commentEdit->setPlainText(QStringLiteral("typed"));
        // No such file exists; its folder is what counts.
        dialogs.openFileAnswers.push_back({empty.qpath() + "/none.jpg", "none.jpg"});
        ui->openButton->click();

        ASSERT_EQ(dialogs.messages.size(), 1u) << afterPhotos;
        EXPECT_EQ(dialogs.messages[0], (ScriptedDialogs::Message{nothingFound, QString()}));
        EXPECT_EQ(album.count(), 0);
        EXPECT_EQ(album.currentIndex(), 0);
        EXPECT_EQ(album.folder().path, empty.qpath()) << "the folder stays chosen";
        EXPECT_EQ(platform::currentDirectory(), photos.qpath()) << "no folder is made current";
        // The album is emptied in both passes, but the controls keep their former state: blank and
        // disabled after a bare start, a.jpg and enabled after a folder with photos.
        EXPECT_EQ(ui->fileNameLabel->text(), afterPhotos ? QStringLiteral("a.jpg") : QString());
        EXPECT_EQ(ui->commentEdit->toPlainText(), QStringLiteral("typed"));
        EXPECT_EQ(photoCommandsEnabled(*ui), afterPhotos);
        EXPECT_EQ(photoCommandsDisabled(*ui), !afterPhotos);
        photos.enter();
    }
}

TEST_F(WindowTest, MoreThan201PhotosFillTheAlbumAndSaySoAfterTheShow)
{
    const QByteArray photo = solidJpeg(Qt::gray, 8, 8);
    // Names are padded to three digits, p000 to p201, and times rise with the number, so order by
    // name and by time agree. The 202 photos are one more than the album takes.
    for (int i = 0; i < 202; ++i)
        photos.write(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')).toStdString(), photo,
                     localTime(2004, 5, 16) + i);
    bool shownBefore = false;
    // Runs while the message is open and notes whether the first photo and the enabled buttons
    // were already there. The hook is set before the window starts, when there may be no controls
    // yet, hence the test of ui.
    dialogs.whileMessageOpen = [&](const ScriptedDialogs::Message&) {
        shownBefore = ui && ui->fileNameLabel->text() == QStringLiteral("p000.jpg") &&
                      photoCommandsEnabled(*ui);
    };
    start();
    dialogs.openFileAnswers.push_back({photoPath("p100.jpg"), "p100.jpg"});
    ui->openButton->click();

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              (ScriptedDialogs::Message{
                  QStringLiteral("画像ファイルが201個を超えています。最初の201個を読み込みました"),
                  QStringLiteral("メッセージ")}));
    EXPECT_TRUE(shownBefore);
    EXPECT_EQ(album.count(), 201);
}

struct StartCase
{
    const char* what;
    // A function, because the path of the temporary folder is not known until the fixture exists,
    // long after the table of cases is built. The same holds for the expected messages.
    std::function<QString(const TestFolder&)> commandLine;
    bool opened;
    std::function<QStringList(const TestFolder&)> messages;
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.what;
}

class StartCommandLine : public WindowTest, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(StartCommandLine, SelectsTheFolderOfAJpegPathOrNothing)
{
    writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    const QString before = platform::currentDirectory();
    start(GetParam().commandLine(photos));

    EXPECT_EQ(dialogs.messageTexts(), GetParam().messages(photos));
    for (const auto& m : dialogs.messages)
        EXPECT_EQ(m.title, QStringLiteral("メッセージ"));
    if (GetParam().opened) {
        EXPECT_EQ(album.folder().path, photos.qpath());
        EXPECT_EQ(album.folder().shownPath, photos.qpath());
        EXPECT_EQ(album.count(), 2);
        EXPECT_EQ(ui->fileNameLabel->text(), QStringLiteral("a.jpg"));
        EXPECT_TRUE(photoCommandsEnabled(*ui));
    } else {
        EXPECT_TRUE(album.folder().path.isEmpty());
        EXPECT_TRUE(album.folder().shownPath.isEmpty());
        EXPECT_EQ(platform::currentDirectory(), before);
        EXPECT_EQ(album.count(), 0);
        EXPECT_TRUE(ui->fileNameLabel->text().isEmpty());
        EXPECT_TRUE(photoCommandsDisabled(*ui));
    }
}

// The file itself need not exist and the case of its extension does not matter: gone.JPG opens the
// folder. The extension jpeg is passed over in silence, while a missing folder is reported by its
// path, without the file name.
INSTANTIATE_TEST_SUITE_P(
    Window, StartCommandLine,
    ::testing::Values(
        StartCase{"photo_path", [](const TestFolder& f) { return f.qpath() + "/b.jpg"; }, true,
                  [](const TestFolder&) { return QStringList(); }},
        StartCase{"file_that_does_not_exist",
                  [](const TestFolder& f) { return f.qpath() + "/gone.JPG"; }, true,
                  [](const TestFolder&) { return QStringList(); }},
        StartCase{"empty", [](const TestFolder&) { return QString(); }, false,
                  [](const TestFolder&) { return QStringList(); }},
        StartCase{"jpeg_extension", [](const TestFolder& f) { return f.qpath() + "/b.jpeg"; },
                  false, [](const TestFolder&) { return QStringList(); }},
        StartCase{
            "folder_that_does_not_exist",
            [](const TestFolder& f) { return f.qpath() + "/missing/b.jpg"; }, false,
            [](const TestFolder& f) { return QStringList{f.qpath() + "/missing を開けません"}; }}),
    [](const auto& info) { return std::string(info.param.what); });

struct OpenCase
{
    const char* what;
    bool viaMenu;
    bool cancel;
};

void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.what;
}

class OpenCommand : public WindowTest, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(OpenCommand, OpensTheChosenFolderOrChangesNothingWhenCancelled)
{
    writePhotos({{"a.jpg", Qt::red}});
    TestFolder other;
    other.write("x.jpg", solidJpeg(Qt::blue), localTime(2004, 5, 16));
    other.write("y.jpg", solidJpeg(Qt::green), localTime(2004, 5, 17));

    startWith("a.jpg");
    ui->commentEdit->setPlainText(QStringLiteral("kept"));
    // Puts the typed comment into the album, so that a cancelled dialog can be seen to keep it and
    // a newly opened folder to start without it.
    ui->firstAction->trigger(); // stores the shown photo
    ASSERT_TRUE(dialogs.messages.empty());
    showActive();
    // With no answer queued, the scripted dialog acts as cancelled.
    if (!GetParam().cancel)
        dialogs.openFileAnswers.push_back({other.qpath() + "/y.jpg", "y.jpg"});

    if (GetParam().viaMenu)
        ui->openAction->trigger();
    else
        ui->openButton->click();

    // Both lists hold exactly one entry, so the command asked once, whether it came from the
    // button or the menu.
    EXPECT_EQ(dialogs.openFileFilters, QStringList{"*.jpg"});
    EXPECT_EQ(dialogs.openFileStarts, QStringList{photos.qpath()}) << "in the work folder";
    EXPECT_TRUE(dialogs.messages.empty());
    if (GetParam().cancel) {
        EXPECT_EQ(album.folder().path, photos.qpath());
        EXPECT_EQ(platform::currentDirectory(), photos.qpath());
        EXPECT_EQ(album.count(), 1);
        EXPECT_EQ(album.at(0).comment, QStringLiteral("kept"));
        EXPECT_EQ(ui->fileNameLabel->text(), QStringLiteral("a.jpg"));
    } else {
        EXPECT_EQ(album.folder().path, other.qpath());
        EXPECT_EQ(album.folder().shownPath, other.qpath());
        EXPECT_EQ(platform::currentDirectory(), photos.qpath()) << "no folder is made current";
        EXPECT_EQ(album.count(), 2);
        EXPECT_TRUE(album.at(0).comment.isEmpty());
        // The answer named y.jpg, but x.jpg is a day older and is shown first.
        EXPECT_EQ(ui->fileNameLabel->text(), QStringLiteral("x.jpg"));
        EXPECT_TRUE(nearColour(shownColour(*ui), Qt::blue));
    }
    photos.enter();
}

INSTANTIATE_TEST_SUITE_P(Window, OpenCommand,
                         ::testing::Values(OpenCase{"button", false, false},
                                           OpenCase{"menu", true, false},
                                           OpenCase{"button_cancelled", false, true},
                                           OpenCase{"menu_cancelled", true, true}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
