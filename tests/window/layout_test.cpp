// The window as laid out: controls, menus, the state at start, the tab order
// and the access keys.

#include "support/caption_fit.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

namespace {

// The layout's units: 15 twips make one pixel at 96 dpi.
QRect fromTwips(int left, int top, int width, int height)
{
    // The divisions drop any remainder, so a measure that is no multiple of 15 would silently lose
    // part of a pixel. The rows below all divide evenly: 120, 0, 855, 375 becomes a box of 57 by
    // 25 pixels at (8, 0).
    return {left / 15, top / 15, width / 15, height / 15};
}

// One expected control. The same rows serve the check of each control in the window and the check
// that no two places overlap.
struct ControlRow
{
    // Object name by which the control is found. It also becomes the last part of the test's name,
    // so it must be unique and hold only letters, digits and underscores.
    const char* name;
    const char* kind; // class name
    // Caption with its access key mark, the & as Qt keeps it in text(). An empty caption also
    // skips the check that the text fits.
    const char* caption;
    // In pixels, relative to the central widget.
    QRect place;
    // State before any photo is opened. Labels, options and the comment box count as enabled then.
    bool enabled;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of ControlRow.
// Failures then name the control instead of dumping the bytes of the row.
void PrintTo(const ControlRow& row, std::ostream* os)
{
    *os << row.name;
}

const ControlRow controls[] = {
    {"openButton", "QPushButton", "開く(&O)", fromTwips(120, 0, 855, 375), true},
    {"previousButton", "QPushButton", "前へ(&B)", fromTwips(1440, 0, 855, 375), false},
    {"nextButton", "QPushButton", "次へ(&N)", fromTwips(2400, 0, 855, 375), false},
    {"fileNameCaption", "QLabel", "FILE名：", fromTwips(3360, 120, 615, 255), true},
    {"fileNameLabel", "QLabel", "", fromTwips(4080, 120, 1695, 255), true},
    {"dateCaption", "QLabel", "日時：", fromTwips(5880, 120, 495, 255), true},
    {"dateLabel", "QLabel", "", fromTwips(6480, 120, 2055, 255), true},
    {"exportButton", "QPushButton", "HTML(&L)", fromTwips(8880, 0, 855, 375), false},
    {"pictureLabel", "QLabel", "", fromTwips(120, 480, 9600, 7200), true},
    {"includeButton", "QRadioButton", "HOME PAGE に加える(&J)", fromTwips(120, 7800, 2295, 180),
     true},
    {"leaveOutButton", "QRadioButton", "HOME PAGE に加えない(&K)", fromTwips(120, 8040, 2535, 180),
     true},
    {"commentEdit", "QPlainTextEdit", "", fromTwips(3240, 7800, 5055, 615), true},
    {"lowerCaseButton", "QPushButton", "小文字(&S)", fromTwips(8760, 7800, 975, 375), false},
};

// Reads the caption by the widget's kind, since QWidget has no common text function. Push buttons
// and radio buttons both come through QAbstractButton.
QString captionOf(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        return t->toPlainText();
    // No row expects this mark, so a control of an unforeseen kind fails the comparison. An empty
    // string would wrongly match the rows without a caption.
    return QStringLiteral("?");
}

// Not based on WindowTest: the test body makes its own TestWindow, a new one for each row.
class ControlLayout : public ::testing::TestWithParam<ControlRow>
{
};

// Finds the control by name, then compares it with its row. Only a missing control ends the test;
// the other checks go on after a failure, so one run shows everything that differs.
TEST_P(ControlLayout, HasItsNameKindPlaceStartStateAndAWholeCaption)
{
    TestWindow made;
    MainWindow& window = made.open();
    const ControlRow& row = GetParam();

    // The search goes through all levels below the central widget, so a control nested in some
    // other container is found too. The check of the parent below rules that out, and makes
    // geometry() comparable with the row, as it is relative to the parent.
    auto* control = window.centralWidget()->findChild<QWidget*>(QString::fromUtf8(row.name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget(), window.centralWidget()) << "placed on the client area";
    // The exact class is asked for: a subclass with its own Q_OBJECT would report another name and
    // fail here.
    EXPECT_STREQ(control->metaObject()->className(), row.kind);
    EXPECT_EQ(captionOf(control), QString::fromUtf8(row.caption));
    EXPECT_EQ(control->geometry(), row.place);
    EXPECT_EQ(control->isEnabled(), row.enabled);
    EXPECT_FALSE(control->isHidden());

    // The controls keep their sizes: the font must fit the captions.
    if (*row.caption != '\0') {
        // QFontInfo tells the font really in use, which may differ from the one asked for. The
        // failure message is of use only with the real one.
        const QFontInfo font(control->font());
        EXPECT_LE(widthForCaption(control, QString::fromUtf8(row.caption)), control->width())
            << "the caption is cut in " << font.family().toStdString() << " at " << font.pixelSize()
            << " px";
    }
}

// Makes one test for each row, named after the control, so that a single control can be run with a
// filter.
INSTANTIATE_TEST_SUITE_P(Window, ControlLayout, ::testing::ValuesIn(controls),
                         [](const auto& info) { return std::string(info.param.name); });

// Compares every child widget with the window's font, in two rounds: first those inside the
// window, then the menus, which are windows of their own.
TEST_F(WindowTest, WindowItsControlsAndItsMenusShareOneJapaneseFont)
{
    start();
    const QFontInfo font(window->font());
    // With another font installed in its place every later figure would mislead, so the test stops
    // here and says what to install.
    ASSERT_EQ(font.family(), QStringLiteral("IPAPGothic"))
        << "the font IPAPGothic is not installed: scripts/setup.sh installs fonts-ipafont-gothic";
    EXPECT_EQ(font.pixelSize(), 12);
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        // Menus are popups and so count as windows; this skips them. Qt does not pass a parent's
        // font on to a child window by default, which is why they need the check of their own
        // below.
        if (!w->isWindow()) {
            EXPECT_EQ(w->font(), window->font()) << w->objectName().toStdString();
        }
    }
    const QList<QMenu*> menus = window->findChildren<QMenu*>();
    EXPECT_EQ(menus.size(), 3);
    for (const QMenu* m : menus)
        EXPECT_EQ(m->font(), window->font()) << m->objectName().toStdString();
}

// Works on the table alone and opens no window. Together with the check of each control's geometry
// it covers the real layout.
TEST(Layout, NoTwoControlsOverlap)
{
    // Starting j after i takes each pair once and never compares a row with itself: 13 rows make
    // 78 pairs. Places that merely touch do not intersect, as a QRect from x = 8 with width 57
    // ends at pixel 64.
    for (std::size_t i = 0; i < std::size(controls); ++i)
        for (std::size_t j = i + 1; j < std::size(controls); ++j)
            EXPECT_FALSE(controls[i].place.intersects(controls[j].place))
                << controls[i].name << " and " << controls[j].name;
}

// Checks the size as built, then tries to change it, then looks at the buttons of the title bar.
// The height of the menu bar depends on font and style, so it is read from the bar instead of
// being written as a number.
TEST_F(WindowTest, WindowHasItsCaptionFixedClientAreaAndNoMaximizeButton)
{
    start();
    showActive();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Miramido"));
    EXPECT_EQ(window->centralWidget()->size(), QSize(653, 568));
    EXPECT_EQ(window->centralWidget()->y(), window->menuBar()->height())
        << "the client area lies below the menu bar";
    // The window is the client area plus the menu bar and nothing else: a status bar or a margin
    // would make it larger than this sum.
    EXPECT_EQ(window->size(), QSize(653, 568 + window->menuBar()->height()));

    // Equal minimum and maximum sizes are what fixes a window in Qt; the hint flags alone only
    // concern the title bar.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the user cannot resize it";
    const QSize before = window->size();
    // Asks for 200 by 100 pixels more. Qt holds resize() within the minimum and maximum, so the
    // size must come out unchanged, also once pending events have run.
    window->resize(before + QSize(200, 100));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), before);
    EXPECT_EQ(window->centralWidget()->size(), QSize(653, 568));

    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
}

TEST_F(WindowTest, ShowsOurSamplePhotographAndIconAtStart)
{
    start();
    const QImage sample(QStringLiteral(":/sample.jpg"));
    // A resource that is missing or cannot be read gives a null image of size 0 by 0. Stopping
    // here keeps the comparison below from being made with nothing.
    ASSERT_EQ(sample.size(), QSize(640, 480));
    // Images of different formats are not equal even when they look the same, and a trip through a
    // pixmap may change the format. Both sides are therefore brought to RGB32 first.
    EXPECT_EQ(ui->pictureLabel->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
              sample.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(ui->pictureLabel->hasScaledContents()) << "every picture is stretched to the box";

    const QImage icon = window->windowIcon().pixmap(32, 32).toImage();
    // An icon may hand out a smaller pixmap than the one asked for. The size is settled first so
    // that the pixels read below lie where they are meant to.
    ASSERT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(icon.pixelColor(16, 16), QColor(30, 40, 60)) << "the lens";
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0) << "a transparent corner";
}

// The state before any photo is opened. The window is shown and made active first, because without
// an active window there is no focus widget to compare.
TEST_F(WindowTest, StartsWithOnlyOpenEnabledAndFocusedAndAnEmptyEditableComment)
{
    start();
    showActive();
    EXPECT_EQ(QApplication::focusWidget(), ui->openButton);
    for (QPushButton* b :
         {ui->previousButton, ui->nextButton, ui->exportButton, ui->lowerCaseButton})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QPushButton* b : {ui->openButton, ui->previousButton, ui->nextButton, ui->exportButton,
                           ui->lowerCaseButton}) {
        // A default button would take Enter while the focus is elsewhere. None may be one,
        // automatically or not, so that Enter acts on the focused button alone.
        EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
        EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
    }
    // Neither option is chosen while there is no photo for the choice to apply to.
    EXPECT_FALSE(ui->includeButton->isChecked());
    EXPECT_FALSE(ui->leaveOutButton->isChecked());
    EXPECT_TRUE(ui->commentEdit->toPlainText().isEmpty());
    EXPECT_FALSE(ui->commentEdit->isReadOnly());
    // The box has the ordinary background of an editable field, taken from the application's
    // palette so that the check holds under any colour scheme.
    EXPECT_EQ(ui->commentEdit->palette().color(QPalette::Base),
              QApplication::palette().color(QPalette::Base));
    // Starting must not bring up any message.
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WindowTest, CommentBoxIsPlainWrappingTextWithAVerticalScrollBar)
{
    start();
    showActive();
    QPlainTextEdit* box = ui->commentEdit;
    EXPECT_EQ(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // isVisible() is true only when all parents are shown too, so this needs showActive() above.
    // The box is still empty here: the bar is there before there is anything to scroll.
    EXPECT_TRUE(box->verticalScrollBar()->isVisible());

    // A long line wraps instead of scrolling sideways; line breaks are kept
    // and nothing limits the length.
    const QString longText =
        QString(QStringLiteral("長いコメント ")).repeated(400) + QStringLiteral("\n二行目");
    // The text is 400 times 7 characters in one line, far wider than the box of 337 pixels, and
    // then a second line.
    box->setPlainText(longText);
    // Wrapping is a matter of display only: toPlainText() gives back the real line breaks and none
    // of the wrapped ones.
    EXPECT_EQ(box->toPlainText(), longText);
    // A bar that is visible but has no range would do no harm, so only a visible bar that can
    // really scroll fails.
    EXPECT_FALSE(box->horizontalScrollBar()->isVisible() &&
                 box->horizontalScrollBar()->maximum() > 0);
    // A maximum above 0 means that there are more lines than fit, which proves that the long line
    // was wrapped: unwrapped, the text has just two.
    EXPECT_GT(box->verticalScrollBar()->maximum(), 0);
}

// One expected menu with its items from top to bottom. Captions hold the & of the access key.
struct MenuRow
{
    const char* name;
    const char* caption;
    std::vector<std::pair<const char*, const char*>> items; // name, caption
};

// Walks the menu bar and the expected rows side by side by index, so a menu or item that is
// missing, added or moved fails.
TEST_F(WindowTest, MenuBarHoldsItsMenusAndItemsInOrder)
{
    start();
    const std::vector<MenuRow> expected{
        {"fileMenu",
         "ファイル(&F)",
         {{"openAction", "開く(&P)"}, {"exportAction", "出力(&U)"}, {"exitAction", "終了(&E)"}}},
        {"moveMenu", "移動(&M)", {{"firstAction", "最初(&G)"}, {"lastAction", "最後(&Y)"}}},
        {"helpMenu",
         "ヘルプ(&H)",
         {{"contentsAction", "目次(&M)"}, {"versionAction", "バージョン(&V)"}}},
    };
    const QList<QAction*> menus = window->menuBar()->actions();
    // Must stop the test on a difference: the loop indexes the real list by the expected count.
    // The same holds for the items of each menu.
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t m = 0; m < expected.size(); ++m) {
        QMenu* menu = menus[static_cast<qsizetype>(m)]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), QString::fromUtf8(expected[m].name));
        EXPECT_EQ(menu->title(), QString::fromUtf8(expected[m].caption));
        EXPECT_TRUE(menu->isEnabled());
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[m].items.size()));
        for (std::size_t i = 0; i < expected[m].items.size(); ++i) {
            const QAction* item = items[static_cast<qsizetype>(i)];
            EXPECT_EQ(item->objectName(), QString::fromUtf8(expected[m].items[i].first));
            EXPECT_EQ(item->text(), QString::fromUtf8(expected[m].items[i].second));
            EXPECT_TRUE(item->isEnabled() && item->isVisible());
            // A separator is an action like any other and would count in the size above, so the
            // menus are also known to have none.
            EXPECT_FALSE(item->isSeparator() || item->isCheckable());
            // The items have access keys, which work within an open menu, but no shortcut that
            // would work from the window.
            EXPECT_TRUE(item->shortcut().isEmpty());
        }
    }
    // A native bar would lie outside the window, and the sums of heights in this file rely on one
    // inside it.
    EXPECT_FALSE(window->menuBar()->isNativeMenuBar());
}

// The option group is one stop of Tab, at its selected member, whichever had
// the focus before.
struct TabCase
{
    // Used as the test's name, so only letters, digits and underscores, and no two alike.
    const char* what;
    // Brings the option group into the state to be tested, after a.jpg is open and the window is
    // active. It may move the focus freely, as the test sets it back afterwards.
    std::function<void(const WindowControls&)> before;
    // Object name of the option at which Tab must stop.
    const char* groupStop;
};

void PrintTo(const TabCase& c, std::ostream* os)
{
    *os << c.what;
}

// WindowTest is a fixture already, so the parameter is added through WithParamInterface;
// TestWithParam would bring in a second test base.
class TabOrder : public WindowTest, public ::testing::WithParamInterface<TabCase>
{
};

// Goes once round the window from the open button and writes down each stop. Disabled widgets are
// skipped by Tab, so the list also shows that all the buttons are enabled once a photo is open,
// the one for going back included, even at the first photo.
TEST_P(TabOrder, VisitsTheControlsInLayoutOrderAfterOpening)
{
    writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    startWith("a.jpg");
    showActive();
    GetParam().before(*ui);
    // Gives every case the same starting point, wherever its preparation left the focus.
    ui->openButton->setFocus();
    QCoreApplication::processEvents();

    QStringList visited;
    // Seven presses make a full round: the two options count as one stop, and the last press
    // returns to the open button. The stop after the comment box shows that Tab leaves the box
    // instead of being typed into it.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(visited,
              (QStringList{"previousButton", "nextButton", "exportButton", GetParam().groupStop,
                           "commentEdit", "lowerCaseButton", "openButton"}));
}

INSTANTIATE_TEST_SUITE_P(
    Window, TabOrder,
    ::testing::Values(TabCase{"an_included_photo", [](const WindowControls&) {}, "includeButton"},
                      TabCase{"a_left_out_photo",
                              [](const WindowControls& ui) {
                                  // Leaves a.jpg out, so the group's stop moves to the other
                                  // option.
                                  QTest::keyClick(ui.openButton, Qt::Key_K, Qt::AltModifier);
                              },
                              "leaveOutButton"},
                      // The focus was last on the other member, on the photo shown before.
                      TabCase{"a_left_out_photo_come_back_to",
                              [](const WindowControls& ui) {
                                  // Leaves out a.jpg, goes on to b.jpg, puts the focus on its
                                  // selected option and returns to a.jpg. Tab must follow the
                                  // selection of the photo now shown, not the option that had the
                                  // focus last.
                                  QTest::keyClick(ui.openButton, Qt::Key_K, Qt::AltModifier);
                                  QTest::keyClick(ui.openButton, Qt::Key_N, Qt::AltModifier);
                                  ui.includeButton->setFocus();
                                  QTest::keyClick(ui.includeButton, Qt::Key_B, Qt::AltModifier);
                              },
                              "leaveOutButton"},
                      TabCase{"an_included_photo_after_a_left_out_one",
                              [](const WindowControls& ui) {
                                  // The choice belongs to the photo: a.jpg is left out, but b.jpg,
                                  // never touched, is still included and sets the stop.
                                  QTest::keyClick(ui.openButton, Qt::Key_K, Qt::AltModifier);
                                  QTest::keyClick(ui.openButton, Qt::Key_N, Qt::AltModifier);
                              },
                              "includeButton"}),
    [](const ::testing::TestParamInfo<TabCase>& info) { return std::string(info.param.what); });

// Alt with a letter that no control or menu has is dropped in the comment
// box, not typed: it would stay with the photo and reach the page. AltGr
// (Ctrl with Alt, on Windows) types; an access key still runs its command.
TEST_F(WindowTest, AltWithALetterIsNeverTypedIntoTheComment)
{
    writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    startWith("a.jpg");
    showActive();
    ui->commentEdit->setFocus();
    QTest::keyClicks(ui->commentEdit, QStringLiteral("x"));
    // G, U, P and E are letters of menu items, which count only while their menu is open; Z and 3
    // belong to nothing. With the menus closed all six must be dropped.
    for (const Qt::Key key : {Qt::Key_G, Qt::Key_U, Qt::Key_P, Qt::Key_E, Qt::Key_Z, Qt::Key_3})
        QTest::keyClick(ui->commentEdit, key, Qt::AltModifier);
    // Letters of other layouts: German, French, Russian.
    for (const auto& [key, text] :
         {std::pair{Qt::Key_Adiaeresis, u"ä"}, {Qt::Key_Eacute, u"é"}, {Qt::Key(0x0424), u"ф"}}) {
        // The event is built by hand so that it carries the letter itself as its text, which is
        // what the box would otherwise insert.
        QKeyEvent letter(QEvent::KeyPress, key, Qt::AltModifier, QString::fromUtf16(text));
        QCoreApplication::sendEvent(ui->commentEdit, &letter);
    }
    QTest::keyClick(ui->commentEdit, Qt::Key_G, Qt::AltModifier | Qt::ShiftModifier);
    // Control and Alt together stand for AltGr, so this one must be typed, although Alt is held.
    QTest::keyClicks(ui->commentEdit, QStringLiteral("@"), Qt::ControlModifier | Qt::AltModifier);
    // A character composed by its code on the keypad (Alt+0165), as Qt hands
    // it over on Windows: without a key.
    QKeyEvent composed(QEvent::KeyPress, 0, Qt::AltModifier, QStringLiteral("\u00A5"));
    QCoreApplication::sendEvent(ui->commentEdit, &composed);
    // Of all the keys sent just three leave text: the plain x, the @ with AltGr and the composed
    // character. The ten presses of Alt with a letter or digit leave none.
    EXPECT_EQ(ui->commentEdit->toPlainText(), QStringLiteral("x@\u00A5"));

    QTest::keyClick(ui->commentEdit, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(waitUntil([&] { return album.currentIndex() == 1; }));
    // Photo 0 is no longer the one shown, so its text can be there only if moving on stored it.
    EXPECT_EQ(album.at(0).comment, QStringLiteral("x@\u00A5"));
}

// Enter on a focused command button clicks it, as Space does; Enter on an
// option button, or in the comment box, runs nothing.
TEST_F(WindowTest, EnterClicksTheFocusedCommandButton)
{
    writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::green}, {"c.jpg", Qt::blue}});
    startWith("a.jpg");
    showActive();
    ui->nextButton->setFocus();
    QTest::keyClick(ui->nextButton, Qt::Key_Return);
    // The keypad's Enter arrives with KeypadModifier set. That one must not count as a modifier
    // that prevents the click: two clicks are needed to get from photo 0 to photo 2.
    QTest::keyClick(ui->nextButton, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(album.currentIndex(), 2);
    ui->previousButton->setFocus();
    QTest::keyClick(ui->previousButton, Qt::Key_Return);
    EXPECT_EQ(album.currentIndex(), 1);
    // With a modifier it is no click.
    QTest::keyClick(ui->previousButton, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(album.currentIndex(), 1);

    // From here the keys must change nothing but the text: the photo stays at 1 and included, and
    // the box, empty before, gains exactly one line break.
    ui->includeButton->setFocus();
    QTest::keyClick(ui->includeButton, Qt::Key_Return);
    ui->commentEdit->setFocus();
    QTest::keyClick(ui->commentEdit, Qt::Key_Return);
    EXPECT_EQ(album.currentIndex(), 1);
    EXPECT_TRUE(album.at(1).included);
    EXPECT_EQ(ui->commentEdit->toPlainText(), QStringLiteral("\n"));

    ui->openButton->setFocus();
    QTest::keyClick(ui->openButton, Qt::Key_Return);
    // One entry in the list means that the dialog was asked for exactly once.
    EXPECT_EQ(dialogs.openFileFilters, QStringList{"*.jpg"});
}

// Alt with the letter of a caption clicks a button or selects an option; the
// letter alone chooses an item of an open menu.
struct Shown
{
    // References, not copies: the condition is tried repeatedly while waiting and must see the
    // state as it changes. The cases are made before any window exists, so they cannot capture
    // these and get them as an argument.
    const MainWindow& window;
    const WindowControls& ui;
    const album::Album& album;
    const ScriptedDialogs& dialogs;
};

struct AccessKeyCase
{
    const char* what;
    // Pressed in this order, each with its own modifiers. A menu command takes two: Alt with the
    // menu's letter, then the item's letter alone.
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    // Tells whether the command has had its effect. It may be called many times, so it must only
    // look and change nothing.
    std::function<bool(const Shown&)> done;
};

void PrintTo(const AccessKeyCase& c, std::ostream* os)
{
    *os << c.what;
}

class AccessKey : public WindowTest, public ::testing::WithParamInterface<AccessKeyCase>
{
};

// Starts each case at the middle one of three photos, presses the keys and waits for the effect.
// The target is chosen anew for each key, because the first may open a menu that must receive the
// second.
TEST_P(AccessKey, RunsItsCommand)
{
    writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::green}, {"c.jpg", Qt::blue}});
    program.write("Vistora.hlp", "help"); // ヘルプ → 目次 hands on only a file that is there
    startWith("a.jpg");
    ui->nextButton->click(); // the middle photo, so that both ways can move
    ASSERT_EQ(album.currentIndex(), 1);
    // The label is checked as well as the index, so that the keys are pressed only once b.jpg is
    // really on display.
    ASSERT_EQ(ui->fileNameLabel->text(), QStringLiteral("b.jpg"));
    showActive();

    for (const auto& [key, modifiers] : GetParam().keys) {
        // A key goes to the open menu, if any, else to the window.
        QWidget* target = QApplication::activePopupWidget();
        if (target == nullptr)
            target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
        // Lets a menu opened by this key come up before the target of the next one is looked for.
        QCoreApplication::processEvents();
    }
    const Shown shown{*window, *ui, album, dialogs};
    EXPECT_TRUE(waitUntil([&] { return GetParam().done(shown); }));
}

// A person holding Alt+N, or tapping keys quickly: presses come faster than a
// photo is shown. Each one is one command, run in order.
TEST_F(WindowTest, EveryAccessKeyPressRunsItsCommandInOrderHoweverFastTheyCome)
{
    std::vector<std::pair<std::string, QColor>> named;
    for (int i = 0; i < 30; ++i)
        named.emplace_back(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')).toStdString(),
                           QColor::fromHsv(i * 12, 200, 200));
    writePhotos(named);
    startWith("p00.jpg");
    showActive();
    // Sends the presses one after another without waiting for the photo to be shown. The focus
    // widget is asked for each time, as a command may move the focus.
    const auto press = [](Qt::Key key, int times) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
    };
    press(Qt::Key_N, 40); // 29 moves, then 11 refusals
    // Goes back from 29 to 24, the photo that the next key leaves out.
    press(Qt::Key_B, 5);
    press(Qt::Key_K, 1); // p24 left out
    press(Qt::Key_N, 2);
    // Without this pause a surplus click still under way would come after the checks and go
    // unnoticed.
    QTest::qWait(300); // a click that would still be on its way lands

    // The sum of the run: 0 + 29 - 5 + 2 = 26. A press lost, doubled or run out of order would
    // give another index, another photo left out or another number of messages.
    EXPECT_EQ(album.currentIndex(), 26);
    EXPECT_EQ(ui->fileNameLabel->text(), QStringLiteral("p26.jpg"));
    // The colour is compared only roughly, as JPEG does not keep colours exactly.
    EXPECT_TRUE(nearColour(shownColour(*ui), named[26].second));
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(album.at(i).included, i != 24) << i;
    // One message for each of the 11 refused moves, and no other message in between.
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList(11, QStringLiteral("これより次の画像ファイルはありません")));
}

// True once the first message is the one that announces the export. Only its end is compared,
// since the words before it name the place. The empty list must be ruled out first: front() on it
// is undefined, and the condition is also tried before any message has come.
bool exportAsked(const ScriptedDialogs& d)
{
    return !d.messages.empty() && d.messages.front().text.endsWith(QStringLiteral(
                                      "の下にshowcase を作成します。既に有るなら削除して下さい"));
}

INSTANTIATE_TEST_SUITE_P(
    Window, AccessKey,
    ::testing::Values(
        AccessKeyCase{
            "alt_O_opens_the_dialog",
            {{Qt::Key_O, Qt::AltModifier}},
            [](const Shown& s) { return s.dialogs.openFileFilters == QStringList{"*.jpg"}; }},
        AccessKeyCase{"alt_B_goes_back",
                      {{Qt::Key_B, Qt::AltModifier}},
                      [](const Shown& s) {
                          // From the middle photo, back leads to 0 and on leads to 2. Index and
                          // label must both agree, so a move that is stored but not yet shown does
                          // not count.
                          return s.album.currentIndex() == 0 &&
                                 s.ui.fileNameLabel->text() == QStringLiteral("a.jpg");
                      }},
        AccessKeyCase{"alt_N_goes_on",
                      {{Qt::Key_N, Qt::AltModifier}},
                      [](const Shown& s) {
                          return s.album.currentIndex() == 2 &&
                                 s.ui.fileNameLabel->text() == QStringLiteral("c.jpg");
                      }},
        AccessKeyCase{"alt_K_leaves_out",
                      {{Qt::Key_K, Qt::AltModifier}},
                      [](const Shown& s) {
                          // Leaving a photo out shows in three places: in the album, in the
                          // option, and in the comment box, which becomes read-only.
                          return !s.album.at(1).included && s.ui.commentEdit->isReadOnly() &&
                                 s.ui.leaveOutButton->isChecked();
                      }},
        AccessKeyCase{"alt_K_then_alt_J_includes_again",
                      {{Qt::Key_K, Qt::AltModifier}, {Qt::Key_J, Qt::AltModifier}},
                      [](const Shown& s) {
                          return s.album.at(1).included && !s.ui.commentEdit->isReadOnly() &&
                                 s.ui.includeButton->isChecked();
                      }},
        AccessKeyCase{"alt_L_exports",
                      {{Qt::Key_L, Qt::AltModifier}},
                      [](const Shown& s) { return exportAsked(s.dialogs); }},
        AccessKeyCase{"alt_S_renames",
                      {{Qt::Key_S, Qt::AltModifier}},
                      [](const Shown& s) {
                          // The whole list is compared, so a second message would fail the case.
                          return s.dialogs.messageTexts() ==
                                 QStringList{QStringLiteral("画像ファイル名を小文字にしました")};
                      }},
        AccessKeyCase{
            "file_menu_P_opens_the_dialog",
            {{Qt::Key_F, Qt::AltModifier}, {Qt::Key_P, Qt::NoModifier}},
            [](const Shown& s) { return s.dialogs.openFileFilters == QStringList{"*.jpg"}; }},
        AccessKeyCase{"file_menu_U_exports",
                      {{Qt::Key_F, Qt::AltModifier}, {Qt::Key_U, Qt::NoModifier}},
                      [](const Shown& s) { return exportAsked(s.dialogs); }},
        AccessKeyCase{
            "file_menu_E_closes_the_window",
            {{Qt::Key_F, Qt::AltModifier}, {Qt::Key_E, Qt::NoModifier}},
            [](const Shown& s) { return !s.window.isVisible() && s.dialogs.messages.empty(); }},
        AccessKeyCase{"move_menu_G_shows_the_first",
                      {{Qt::Key_M, Qt::AltModifier}, {Qt::Key_G, Qt::NoModifier}},
                      [](const Shown& s) {
                          return s.album.currentIndex() == 0 &&
                                 s.ui.fileNameLabel->text() == QStringLiteral("a.jpg");
                      }},
        AccessKeyCase{"move_menu_Y_shows_the_last",
                      {{Qt::Key_M, Qt::AltModifier}, {Qt::Key_Y, Qt::NoModifier}},
                      [](const Shown& s) {
                          return s.album.currentIndex() == 2 &&
                                 s.ui.fileNameLabel->text() == QStringLiteral("c.jpg");
                      }},
        AccessKeyCase{"help_menu_M_opens_the_help",
                      {{Qt::Key_H, Qt::AltModifier}, {Qt::Key_M, Qt::NoModifier}},
                      [](const Shown& s) {
                          // The letter M serves twice: with Alt it opens the move menu, alone in
                          // the open help menu it chooses the contents. Only the end of the path
                          // is compared, which leaves the folder open.
                          return s.dialogs.openedDocuments.size() == 1 &&
                                 s.dialogs.openedDocuments.front().endsWith(
                                     QStringLiteral("/Vistora.hlp"));
                      }},
        AccessKeyCase{"help_menu_V_shows_the_version",
                      {{Qt::Key_H, Qt::AltModifier}, {Qt::Key_V, Qt::NoModifier}},
                      [](const Shown& s) {
                          // The size is tested first, so front() is never called on an empty list.
                          return s.dialogs.messages.size() == 1 &&
                                 s.dialogs.messages.front().title ==
                                     QStringLiteral("バージョン情報");
                      }}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
