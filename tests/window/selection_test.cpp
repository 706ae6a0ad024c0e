// Choosing a folder through the window and the scan's hand-over to it.

#include "platform/files.h"
#include "window_fixture.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString nothingFound = QStringLiteral("検索対象ありませんでした。");

bool photoCommandsEnabled(const Main& w)
{
    return w.k_decre->isEnabled() && w.k_incre->isEnabled() && w.k_list->isEnabled() &&
           w.k_komoji->isEnabled();
}

bool photoCommandsDisabled(const Main& w)
{
    return !w.k_decre->isEnabled() && !w.k_incre->isEnabled() && !w.k_list->isEnabled() &&
           !w.k_komoji->isEnabled();
}

// Records the buttons in the order they become enabled, with the name the
// window showed at that moment.
class EnableRecorder : public QObject
{
public:
    explicit EnableRecorder(const Main& w) : window_(w)
    {
        for (QPushButton* b : {w.k_incre, w.k_decre, w.k_list, w.k_komoji})
            b->installEventFilter(this);
    }
    QStringList order;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget*>(watched)->isEnabled())
            order.append(watched->objectName() + QLatin1Char('@') + window_.l_file_name->text());
        return false;
    }

private:
    const Main& window_;
};

TEST_F(WindowTest, ScanShowsTheOldestThenEnablesTheFourButtonsInOrder)
{
    writePhotos({{"old.jpg", Qt::red}, {"new.jpg", Qt::blue}});
    start();
    EnableRecorder recorder(*window);
    dialogs.openFileAnswers.push_back({photoPath("new.jpg"), "new.jpg"});
    window->k_open_Click();

    EXPECT_EQ(recorder.order, (QStringList{"k_incre@old.jpg", "k_decre@old.jpg", "k_list@old.jpg",
                                           "k_komoji@old.jpg"}));
    EXPECT_TRUE(nearColour(shownColour(*window), Qt::red));
    EXPECT_EQ(window->l_file_date->text(), QStringLiteral("2004/05/16 12:00:00"));
    EXPECT_TRUE(window->k_out_sw[0]->isChecked());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WindowTest, EmptyFolderSaysSoWithoutATitleAndLeavesTheWindowAlone)
{
    writePhotos({{"a.jpg", Qt::red}});
    TestFolder empty;
    empty.write("notes.txt", "x");

    // Once at start, once after a folder with photos.
    for (const bool afterPhotos : {false, true}) {
        dialogs.messages.clear();
        start(afterPhotos ? photoPath("a.jpg") : QString());
        window->l_comment->setPlainText(QStringLiteral("typed"));
        dialogs.openFileAnswers.push_back({empty.qpath() + "/none.jpg", "none.jpg"});
        window->k_open_Click();

        ASSERT_EQ(dialogs.messages.size(), 1u) << afterPhotos;
        EXPECT_EQ(dialogs.messages[0], (ScriptedDialogs::Message{nothingFound, QString()}));
        EXPECT_EQ(Module1.photo_count, 0);
        EXPECT_EQ(Module1.photo_index, 0);
        EXPECT_EQ(window->work_dir, empty.qpath()) << "the folder stays chosen";
        EXPECT_EQ(platform::currentDirectory(), empty.qpath());
        EXPECT_EQ(window->l_file_name->text(), afterPhotos ? QStringLiteral("a.jpg") : QString());
        EXPECT_EQ(window->l_comment->toPlainText(), QStringLiteral("typed"));
        EXPECT_EQ(photoCommandsEnabled(*window), afterPhotos);
        EXPECT_EQ(photoCommandsDisabled(*window), !afterPhotos);
        photos.enter();
    }
}

TEST_F(WindowTest, MoreThan201PhotosFillTheTableAndSaySoAfterTheShow)
{
    const QByteArray photo = solidJpeg(Qt::gray, 8, 8);
    for (int i = 0; i < 202; ++i)
        photos.write(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')).toStdString(), photo,
                     localTime(2004, 5, 16) + i);
    bool shownBefore = false;
    dialogs.whileMessageOpen = [&](const ScriptedDialogs::Message&) {
        shownBefore = window && window->l_file_name->text() == QStringLiteral("p000.jpg") &&
                      photoCommandsEnabled(*window);
    };
    start();
    dialogs.openFileAnswers.push_back({photoPath("p100.jpg"), "p100.jpg"});
    window->k_open_Click();

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              (ScriptedDialogs::Message{
                  QStringLiteral("画像ファイルが201個を超えています。最初の201個を読み込みました"),
                  QStringLiteral("メッセージ")}));
    EXPECT_TRUE(shownBefore);
    EXPECT_EQ(Module1.photo_count, 201);
}

struct StartCase
{
    const char* what;
    std::function<QString(const TestFolder&)> commandLine;
    bool scanned;
    std::function<QStringList(const TestFolder&)> messages;
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.what;
}

class FormLoad : public WindowTest, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(FormLoad, SelectsTheFolderOfAJpegPathOrNothing)
{
    writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    const QString before = platform::currentDirectory();
    start(GetParam().commandLine(photos));

    EXPECT_EQ(dialogs.messageTexts(), GetParam().messages(photos));
    for (const auto& m : dialogs.messages)
        EXPECT_EQ(m.title, QStringLiteral("メッセージ"));
    if (GetParam().scanned) {
        EXPECT_EQ(window->work_dir, photos.qpath());
        EXPECT_EQ(window->disp_dir, photos.qpath());
        EXPECT_EQ(Module1.photo_count, 2);
        EXPECT_EQ(window->l_file_name->text(), QStringLiteral("a.jpg"));
        EXPECT_TRUE(photoCommandsEnabled(*window));
    } else {
        EXPECT_TRUE(window->work_dir.isEmpty());
        EXPECT_TRUE(window->disp_dir.isEmpty());
        EXPECT_EQ(platform::currentDirectory(), before);
        EXPECT_EQ(Module1.photo_count, 0);
        EXPECT_TRUE(window->l_file_name->text().isEmpty());
        EXPECT_TRUE(photoCommandsDisabled(*window));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Window, FormLoad,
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

TEST_P(OpenCommand, ScansTheChosenFolderOrChangesNothingWhenCancelled)
{
    writePhotos({{"a.jpg", Qt::red}});
    TestFolder other;
    other.write("x.jpg", solidJpeg(Qt::blue), localTime(2004, 5, 16));
    other.write("y.jpg", solidJpeg(Qt::green), localTime(2004, 5, 17));

    startWith("a.jpg");
    window->l_comment->setPlainText(QStringLiteral("kept"));
    window->z_get_usr_data();
    showActive();
    if (!GetParam().cancel)
        dialogs.openFileAnswers.push_back({other.qpath() + "/y.jpg", "y.jpg"});

    if (GetParam().viaMenu)
        window->m_open->trigger();
    else
        window->k_open->click();

    EXPECT_EQ(dialogs.openFileFilters, QStringList{"*.jpg"});
    EXPECT_TRUE(dialogs.messages.empty());
    if (GetParam().cancel) {
        EXPECT_EQ(window->work_dir, photos.qpath());
        EXPECT_EQ(platform::currentDirectory(), photos.qpath());
        EXPECT_EQ(Module1.photo_count, 1);
        EXPECT_EQ(Module1.comment[0], QStringLiteral("kept"));
        EXPECT_EQ(window->l_file_name->text(), QStringLiteral("a.jpg"));
    } else {
        EXPECT_EQ(window->work_dir, other.qpath());
        EXPECT_EQ(window->disp_dir, other.qpath());
        EXPECT_EQ(platform::currentDirectory(), other.qpath());
        EXPECT_EQ(Module1.photo_count, 2);
        EXPECT_TRUE(Module1.comment[0].isEmpty());
        EXPECT_EQ(window->l_file_name->text(), QStringLiteral("x.jpg"));
        EXPECT_TRUE(nearColour(shownColour(*window), Qt::blue));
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
