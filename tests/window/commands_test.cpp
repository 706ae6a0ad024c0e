// The window's own commands (exit, help, version) and the Qt dialogs behind
// them: the boxes the user really sees, in Japanese.

#include "platform/files.h"
#include "support/case_name.h"
#include "window/qt_dialogs.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

const QString versionTitle = QStringLiteral("バージョン情報");

// The version command runs three times: with no folder open, after a folder was opened, and once
// more. The first box is checked line by line, then the loop at the end holds every recorded box,
// text, title and icon, against it.
TEST_F(WindowTest, VersionBoxShowsTheSameFourLinesWithTheInformationIcon)
{
    writePhotos({{"a.jpg", Qt::red}});
    // Before and after a folder is chosen, and a second time.
    start();
    ui->versionAction->trigger();
    // Queued before the click, because click() runs the whole open command before it returns and
    // the answer is wanted on the way.
    dialogs.openFileAnswers.push_back({photoPath("a.jpg"), "a.jpg"});
    ui->openButton->click();
    ui->versionAction->trigger();
    ui->versionAction->trigger();

    // An ASSERT, since messages[0] is read below and must exist.
    ASSERT_EQ(dialogs.messages.size(), 3u);
    // "Miramido\r\n\r\nバージョン1.00\r\nCopyright…" splits into four parts. The two breaks side by
    // side give the empty second one.
    const QStringList lines = dialogs.messages[0].text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Miramido"));
    EXPECT_EQ(lines[0], window->windowTitle());
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("バージョン1.00"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Copyright"))) << lines[3].toStdString();
    // A lone "\n" is not a separator for the split above and would hide inside the last line.
    EXPECT_FALSE(lines[3].contains(QLatin1Char('\n')));
    for (const auto& m : dialogs.messages)
        EXPECT_EQ(m, (ScriptedDialogs::Message{dialogs.messages[0].text, versionTitle,
                                               platform::MessageIcon::Information}));
}

// Where the help command looks, in a program folder "<prefix>/lib/miramido"
// as an installation lays it out; the build tree keeps the manual beside the
// program. Paths are relative to the prefix.
struct HelpCase
{
    // Printed by PrintTo when a case fails.
    const char* what;
    // Each path is written as a file below the prefix. In "lib/miramido/Vistora.hlp/x" the
    // document name is therefore a folder.
    std::vector<std::string> files;
    std::optional<std::string> opened; // nothing: no document is handed on
};

// GoogleTest finds this overload through the argument's type and prints the case's words in place
// of its raw bytes.
void PrintTo(const HelpCase& c, std::ostream* os)
{
    *os << c.what;
}

class HelpCommand : public WindowTest, public ::testing::WithParamInterface<HelpCase>
{
};

TEST_P(HelpCommand, OpensTheFirstDocumentFoundFromTheProgramFolderAndNothingElse)
{
    const HelpCase& c = GetParam();
    for (const std::string& file : c.files)
        program.write(file, "help");
    // Documents in the work folder, which is current, are never taken.
    photos.write("Vistora.hlp", "not this one");
    photos.write("manual.html", "not this one");
    writePhotos({{"a.jpg", Qt::red}});
    // The second argument is the program folder, two levels below the prefix. The lookup starts
    // there, while the current folder is the one with the photos.
    open(photoPath("a.jpg"), program.path() / "lib" / "miramido");
    ui->commentEdit->setPlainText(QStringLiteral("typed"));

    ui->contentsAction->trigger();

    // Compared as exact text, so the installed manual must arrive as
    // "<prefix>/share/doc/miramido/manual.html". A path that still went through "lib/miramido/.."
    // would fail.
    const QStringList expected =
        c.opened ? QStringList{program.qpath() + "/" + QString::fromStdString(*c.opened)}
                 : QStringList{};
    EXPECT_EQ(dialogs.openedDocuments, expected);
    // This holds for the cases with no document too: finding nothing brings up no box.
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(platform::currentDirectory(), photos.qpath());
    // Help leaves the typed comment in its field and does not store it: the field keeps "typed"
    // while the album's comment stays empty.
    EXPECT_EQ(ui->commentEdit->toPlainText(), QStringLiteral("typed"));
    EXPECT_TRUE(album.at(0).comment.isEmpty());
}

// Together the cases fix the order: Vistora.hlp beside the program, then manual.html beside it,
// then the installed manual. A folder that bears one of these names does not count as a document.
INSTANTIATE_TEST_SUITE_P(
    Documents, HelpCommand,
    ::testing::Values(HelpCase{"help file beside the program",
                               {"lib/miramido/Vistora.hlp"},
                               "lib/miramido/Vistora.hlp"},
                      HelpCase{"help file before both manuals",
                               {"lib/miramido/Vistora.hlp", "lib/miramido/manual.html",
                                "share/doc/miramido/manual.html"},
                               "lib/miramido/Vistora.hlp"},
                      HelpCase{"manual beside the program",
                               {"lib/miramido/manual.html"},
                               "lib/miramido/manual.html"},
                      HelpCase{"manual beside before the installed one",
                               {"lib/miramido/manual.html", "share/doc/miramido/manual.html"},
                               "lib/miramido/manual.html"},
                      HelpCase{"installed manual by a plain path",
                               {"share/doc/miramido/manual.html"},
                               "share/doc/miramido/manual.html"},
                      HelpCase{"a folder by a document name is none",
                               {"lib/miramido/Vistora.hlp/x", "share/doc/miramido/manual.html/x"},
                               std::nullopt},
                      HelpCase{"nothing to open", {}, std::nullopt}),
    CaseName());

TEST_F(WindowTest, ExitClosesAtOnceWithoutAQuestion)
{
    writePhotos({{"a.jpg", Qt::red}});
    // Each pass starts the window afresh, because the one before has closed it.
    for (const bool viaMenu : {true, false}) {
        startWith("a.jpg");
        showActive();
        ui->commentEdit->setPlainText(QStringLiteral("never stored"));
        if (viaMenu)
            ui->exitAction->trigger();
        else
            EXPECT_TRUE(window->close()) << "the close box is never refused";
        EXPECT_FALSE(window->isVisible()) << viaMenu;
        EXPECT_TRUE(dialogs.messages.empty());
        // Neither way out stores the typed comment into the album.
        EXPECT_TRUE(album.at(0).comment.isEmpty());
    }
}

// Acts on the next modal dialog once it is open. Gives up after a while and
// rejects whatever is open, so a test cannot hang.
void whenDialogOpens(std::function<void(QWidget*)> act)
{
    // Call this before the call that opens the dialog: that call blocks, and the timer fires
    // inside the dialog's own event loop. The timer is on the heap because this function has
    // returned by then.
    auto* timer = new QTimer;
    // Shared, because the count must outlive this function and be raised from inside a lambda
    // whose own captures are const.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        QWidget* dialog = QApplication::activeModalWidget();
        // Only ticks without a dialog count. Ticks 1 to 499 return here and the 500th falls
        // through to give up, which at 10 ms each is about five seconds.
        if (dialog == nullptr && ++*tries < 500)
            return;
        // Stopped before act runs, since act may wait with an event loop of its own, and a further
        // tick would act on the dialog a second time. The delete is deferred because this code
        // runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        if (dialog == nullptr)
            return;
        act(dialog);
        // Callers may leave the dialog open after only reading from it, as the tests for the text
        // format and the font do. An ASSERT that fails inside act leaves only act, so the dialog
        // is still closed here.
        if (dialog->isVisible())
            if (auto* d = qobject_cast<QDialog*>(dialog))
                d->reject();
    });
    timer->start(10);
}

// The texts keep their "&" shortcut marks. They are sorted by character code, not by place on
// screen, so expected lists must be too: "OK" before "キャンセル", "いいえ(&N)" before "はい(&Y)". A dialog
// without a button box gives an empty list.
QStringList buttonTexts(QWidget* dialog)
{
    QStringList texts;
    if (auto* box = dialog->findChild<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            texts.append(b->text());
    texts.sort();
    return texts;
}

// What the user sees of a message box.
struct ShownBox
{
    QString text;
    QString title;
    // A value that no case expects, so a box that never opened cannot pass the icon check.
    QMessageBox::Icon icon = QMessageBox::Critical;
    QStringList buttons;
};

// Notes what the next message box shows, then lets `answer` close it.
void whenBoxOpens(ShownBox& shown, std::function<void(QMessageBox*)> answer)
{
    // `shown` is held by reference and must live until the dialog has closed. `answer` is copied,
    // since the lambda runs after this function has returned.
    whenDialogOpens([&shown, answer](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        // Read before answer runs, as that closes the box.
        shown = {box->text(), box->windowTitle(), box->icon(), buttonTexts(box)};
        answer(box);
    });
}

class QtDialogsTest : public ::testing::Test
{
protected:
    // GoogleTest runs this once for each test suite, and MessageBoxShown inherits it as a suite of
    // its own, so the translation is installed again for it.
    static void SetUpTestSuite() { ASSERT_TRUE(installQtTranslation()); }
    QtDialogs dialogs;
};

TEST_F(QtDialogsTest, StandardButtonsAreInJapanese)
{
    // Never shown: the labels are there as soon as the buttons are made, and the Japanese one
    // comes from the translation installed for the suite.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("t"), QStringLiteral("x"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));
}

// Longer than the moment in which a question takes no answer.
constexpr int answerableAfterMs = 700;

// The question comes on its own, as the picture arrives: keys pressed for
// the window a moment before (Alt+N for 次へ), and its close box, answer
// nothing. Only what the user does once the box has been up a moment counts.
TEST_F(QtDialogsTest, QuestionTakesNoAnswerAtOnceNorFromItsCloseBox)
{
    bool stayed = false;
    whenDialogOpens([&stayed](QWidget* dialog) {
        // An early key that was taken shows up in one of two ways. Return or Space would choose
        // Yes and close the box, so `stayed` is false. Escape, N or the click on No would make
        // question() return false.
        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_N, Qt::KeyboardModifiers(Qt::AltModifier)},
              {Qt::Key_N, Qt::KeyboardModifiers()},
              {Qt::Key_Space, Qt::KeyboardModifiers()},
              {Qt::Key_Return, Qt::KeyboardModifiers()},
              {Qt::Key_Escape, Qt::KeyboardModifiers()}})
            QTest::keyClick(dialog, key, modifiers);
        QTest::mouseClick(static_cast<QMessageBox*>(dialog)->button(QMessageBox::No),
                          Qt::LeftButton);
        // Waited out before close(), so that the box stays because a close box is no answer and
        // not because it is still too early for one.
        QTest::qWait(answerableAfterMs);
        dialog->close();
        stayed = dialog->isVisible();
        // Space presses the button that has the focus: Yes, the default.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    });
    EXPECT_TRUE(dialogs.question(QStringLiteral("復元しますか？"), QStringLiteral("メッセージ")));
    EXPECT_TRUE(stayed) << "closed by its close box";
}

struct BoxCase
{
    // Used unchanged as the end of the test's name, so it may hold only letters, digits and
    // underscores and must differ from case to case.
    const char* what;
    QString text;
    QString title;
    platform::MessageIcon icon;
    QString shownText;
    QString shownTitle;
    QMessageBox::Icon shownIcon;
};

void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.what;
}

class MessageBoxShown : public QtDialogsTest, public ::testing::WithParamInterface<BoxCase>
{
};

TEST_P(MessageBoxShown, HasItsTitleTextIconAndOneOkButton)
{
    const BoxCase& c = GetParam();
    ShownBox shown;
    // Set up first, because messageBox returns only once the box is closed.
    whenBoxOpens(shown, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    dialogs.messageBox(c.text, c.title, c.icon);
    EXPECT_EQ(shown.text, c.shownText);
    EXPECT_EQ(shown.title, c.shownTitle);
    EXPECT_EQ(shown.icon, c.shownIcon);
    EXPECT_EQ(shown.buttons, QStringList{"OK"});
}

// The cases cover three rules: markup in a text comes through unchanged, an empty title becomes
// "Miramido", and each "\r\n" is shown as a single "\n".
INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxShown,
    ::testing::Values(BoxCase{"message", "<b>a.jpg</b> を表示できません", "エラー",
                              platform::MessageIcon::None, "<b>a.jpg</b> を表示できません",
                              "エラー", QMessageBox::NoIcon},
                      BoxCase{"no_title_shows_the_program_name", "検索対象ありませんでした。", "",
                              platform::MessageIcon::None, "検索対象ありませんでした。", "Miramido",
                              QMessageBox::NoIcon},
                      BoxCase{"version_lines", "Miramido\r\n\r\nバージョン1.00\r\nCopyright",
                              "バージョン情報", platform::MessageIcon::Information,
                              "Miramido\n\nバージョン1.00\nCopyright", "バージョン情報",
                              QMessageBox::Information}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(QtDialogsTest, MessageBoxShowsItsTextAsPlainText)
{
    // Starts as the wrong value, so the test fails if no box is seen.
    Qt::TextFormat format = Qt::RichText;
    whenDialogOpens(
        [&](QWidget* dialog) { format = static_cast<QMessageBox*>(dialog)->textFormat(); });
    dialogs.messageBox(QStringLiteral("<i>x</i>.jpg を表示できません"), QStringLiteral("エラー"),
                       platform::MessageIcon::None);
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(QtDialogsTest, QuestionRestoresOnReturnAndRefusesOnEscape)
{
    for (const auto& [key, answer] : {std::pair{Qt::Key_Return, true}, {Qt::Key_Escape, false}}) {
        ShownBox shown;
        // The key is copied under its own name because C++17 does not let a lambda capture a
        // structured binding directly.
        whenBoxOpens(shown, [key = key](QMessageBox* box) {
            // Without this wait the key would fall in the moment when the question takes no
            // answer.
            QTest::qWait(answerableAfterMs);
            QTest::keyClick(box, key);
        });
        EXPECT_EQ(dialogs.question(QStringLiteral("復元しますか？"), QStringLiteral("メッセージ")),
                  answer);
        EXPECT_EQ(shown.text, QStringLiteral("復元しますか？"));
        EXPECT_EQ(shown.title, QStringLiteral("メッセージ"));
        EXPECT_EQ(shown.buttons,
                  (QStringList{QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)")}));
    }
}

TEST_F(QtDialogsTest, InputBoxGivesTheTypedTitleOrNothingWhenCancelled)
{
    for (const bool cancel : {false, true}) {
        QString prompt, title;
        QStringList buttons;
        bool emptyAtStart = false;
        whenDialogOpens([&](QWidget* dialog) {
            auto* input = qobject_cast<QInputDialog*>(dialog);
            ASSERT_NE(input, nullptr);
            prompt = input->labelText();
            title = input->windowTitle();
            buttons = buttonTexts(input);
            auto* edit = input->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            emptyAtStart = edit->text().isEmpty();
            // Set in both passes, so the cancelled one shows that text already typed is dropped.
            edit->setText(QStringLiteral("春の旅"));
            if (cancel)
                input->reject();
            else
                input->accept();
        });
        const QString answer =
            dialogs.inputBox(QStringLiteral("ホームページのタイトルを記入して下さい"),
                             QStringLiteral("タイトルは？"));
        // A null and an empty QString compare equal, so this check does not tell them apart.
        EXPECT_EQ(answer, cancel ? QString() : QStringLiteral("春の旅"));
        EXPECT_EQ(prompt, QStringLiteral("ホームページのタイトルを記入して下さい"));
        EXPECT_EQ(title, QStringLiteral("タイトルは？"));
        EXPECT_EQ(buttons, (QStringList{"OK", "キャンセル"}));
        EXPECT_TRUE(emptyAtStart);
    }
}

// The window's font is its own: a dialog is a window of its own and keeps
// the desktop's.
TEST_F(QtDialogsTest, DialogsOfTheWindowKeepTheDesktopFont)
{
    TestWindow made;
    MainWindow& window = made.make();
    dialogs.setParent(&window);
    QStringList families;
    // Closes nothing itself: whenDialogOpens rejects each dialog after the font has been noted.
    const auto recordFont = [&](QWidget* dialog) {
        EXPECT_EQ(dialog->font(), QApplication::font(dialog));
        families.append(QFontInfo(dialog->font()).family());
    };
    whenDialogOpens(recordFont);
    dialogs.messageBox(QStringLiteral("x"), QStringLiteral("t"), platform::MessageIcon::None);
    whenDialogOpens(recordFont);
    dialogs.inputBox(QStringLiteral("p"), QStringLiteral("t"));
    // Proves that both dialogs were seen. With an empty list the loop below would pass without
    // checking anything.
    ASSERT_EQ(families.size(), 2);
    for (const QString& family : families)
        EXPECT_NE(family, QFontInfo(window.font()).family());
}

TEST_F(QtDialogsTest, OpenDialogNamesItsFilterAsGivenAndListsEveryLetterCase)
{
    TestFolder folder;
    for (const char* name : {"a.jpg", "B.JPG", "c.Jpg", "d.png", "e.jpeg"})
        folder.write(name, "x");
    TestFolder elsewhere;
    elsewhere.write("z.jpg", "x");
    elsewhere.enter(); // the dialog opens in the folder given, not the current one
    QStringList filters, listed;
    whenDialogOpens([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        // The object names looked up here belong to the widgets of Qt's own file dialog. A native
        // dialog has no such children, and the ASSERTs would stop the lambda.
        auto* types = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        for (int i = 0; i < types->count(); ++i)
            filters.append(types->itemText(i));
        // The folder is read in the background.
        auto* view = files->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(view, nullptr);
        // Rows are counted below the view's root, since the model holds a tree of folders and not
        // only the one shown. Three is the number of names that match "*.jpg" in some letter case;
        // d.png and e.jpeg must stay out.
        waitUntil([&] { return view->model()->rowCount(view->rootIndex()) >= 3; });
        QTest::qWait(100); // and nothing more arrives
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            listed.append(view->model()->index(row, 0, view->rootIndex()).data().toString());
        // Typed as a person would, and opened.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("B.JPG"));
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(files)->accept();
    });
    const platform::OpenFileChoice choice =
        dialogs.openFileDialog(QStringLiteral("*.jpg"), folder.qpath());
    EXPECT_EQ(filters, QStringList{"*.jpg"});
    // Sorting by character code puts "B.JPG" before "a.jpg". The order in the view itself is not
    // checked.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"B.JPG", "a.jpg", "c.Jpg"}));
    EXPECT_EQ(choice.fullPath, folder.qpath() + QStringLiteral("/B.JPG"));
    EXPECT_EQ(choice.fileTitle, QStringLiteral("B.JPG"));
}

// While the work waits (for a file that another program holds), the window
// goes on: its events run, the dialog shows once the work has taken half a
// second, and the dialog's cancel button ends the wait at once.
TEST_F(QtDialogsTest, ProgressPausesWithTheWindowGoingOnUntilCancelled)
{
    QWidget window;
    window.show();
    // As the parent, the window lets findChild reach the progress dialog below.
    dialogs.setParent(&window);
    const auto progress = dialogs.startProgress(QStringLiteral("写真をコピーしています…"), 3);
    auto* dialog = window.findChild<QProgressDialog*>();
    ASSERT_NE(dialog, nullptr);
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(10);

    // 600 ms is past the half second after which the dialog shows, so it can be expected on screen
    // below. True means the work may go on.
    EXPECT_TRUE(progress->pause(std::chrono::milliseconds(600)));
    // A 10 ms timer can fire about 60 times in that pause. Asking for more than 10 leaves room for
    // a slow machine, while a plain sleep would give none.
    EXPECT_GT(ticks, 10) << "the window's events ran meanwhile";
    EXPECT_TRUE(progress->pause(std::chrono::milliseconds(10)));
    EXPECT_TRUE(dialog->isVisible());
    auto* cancel = dialog->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("キャンセル"));
    EXPECT_FALSE(progress->cancelled());

    // Set up before the pause, which blocks this function: the click comes from the event loop
    // that the pause runs, about 50 ms in.
    QTimer::singleShot(50, cancel, &QPushButton::click);
    EXPECT_FALSE(progress->pause(std::chrono::seconds(30)));
    EXPECT_TRUE(progress->cancelled());
    EXPECT_FALSE(progress->pause(std::chrono::seconds(30))) << "cancelled stays cancelled";
}

// Stands in for the desktop: records what it is asked to open.
class DesktopRecorder : public QObject
{
    Q_OBJECT
public:
    QStringList opened;
public slots:
    // Called by its name as text through setUrlHandler, so it must stay a slot and a new name must
    // be changed there too.
    void open(const QUrl& url) { opened.append(url.toLocalFile()); }
};

TEST_F(QtDialogsTest, OpenDocumentHandsOnlyAnExistingFileToTheDesktop)
{
    TestFolder folder;
    const QString page = QString::fromStdString(folder.write("index.html", "<html>").string());
    DesktopRecorder desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    // A missing document still gives true, so the result does not tell whether something was
    // opened. Only the recorder's list does.
    EXPECT_TRUE(dialogs.openDocument(folder.qpath() + "/Vistora.hlp"));
    EXPECT_TRUE(dialogs.openDocument(page));
    // The handler is set for the whole process and would otherwise outlast this test and its
    // recorder.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(desktop.opened, QStringList{page});
}

} // namespace

#include "commands_test.moc"
