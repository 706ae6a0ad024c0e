// Browsing and annotation through the window: the four moves, their
// refusals, the rules for storing the comment and the choice, and the state
// of the comment box.

#include "platform/date_text.h"
#include "window_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString noPhotos = QStringLiteral("先に、画像ファイルを指定して下さい");
const QString noEarlier = QStringLiteral("これより前の画像ファイルはありません");
const QString noLater = QStringLiteral("これより次の画像ファイルはありません");
const QString message = QStringLiteral("メッセージ");

using Handler = void (Main::*)();

struct Move
{
    const char* name;
    Handler handler;
};

const Move moves[] = {
    {"previous", &Main::k_decre_Click},
    {"next", &Main::k_incre_Click},
    {"first", &Main::m_first_Click},
    {"last", &Main::m_last_Click},
};

QColor windowColour()
{
    return QApplication::palette().color(QPalette::Base);
}

QColor buttonFaceColour()
{
    return QApplication::palette().color(QPalette::Button);
}

class EmptyTable : public WindowTest, public ::testing::WithParamInterface<Move>
{
};

TEST_P(EmptyTable, MoveOnlyAsksForAPhotoAtStart)
{
    start();
    window->l_comment->setPlainText(QStringLiteral("typed"));
    (window.get()->*GetParam().handler)();

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], (ScriptedDialogs::Message{noPhotos, message}));
    EXPECT_EQ(Module1.photo_index, 0);
    EXPECT_TRUE(Module1.comment[0].isEmpty()) << "nothing is stored";
    EXPECT_EQ(Module1.out_flag[0], 0);
    EXPECT_TRUE(window->l_file_name->text().isEmpty()) << "nothing is shown";
    EXPECT_EQ(window->l_comment->toPlainText(), QStringLiteral("typed"));
}

TEST_P(EmptyTable, MoveOnlyAsksForAPhotoAfterAScanThatFoundNothing)
{
    writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    TestFolder empty;
    empty.write("notes.txt", "x");
    startWith("b.jpg");
    dialogs.openFileAnswers.push_back({empty.qpath() + "/x.jpg", "x.jpg"});
    window->k_open_Click();
    ASSERT_EQ(Module1.photo_count, 0);
    window->l_comment->setPlainText(QStringLiteral("typed"));
    dialogs.messages.clear();

    (window.get()->*GetParam().handler)();

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], (ScriptedDialogs::Message{noPhotos, message}));
    EXPECT_EQ(Module1.photo_index, 0);
    EXPECT_TRUE(Module1.comment[0].isEmpty()) << "the old slot is not written";
    // The window still shows the former folder's photo.
    EXPECT_EQ(window->l_file_name->text(), QStringLiteral("a.jpg"));
    EXPECT_TRUE(nearColour(shownColour(*window), Qt::red));
    EXPECT_EQ(window->l_comment->toPlainText(), QStringLiteral("typed"));
}

INSTANTIATE_TEST_SUITE_P(Moves, EmptyTable, ::testing::ValuesIn(moves),
                         [](const auto& info) { return std::string(info.param.name); });

struct MoveCase
{
    const char* what;
    int photos;
    int from;
    Handler handler;
    int to;
    QString refusal; // empty: the move goes without a message
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.what;
}

class Moving : public WindowTest, public ::testing::WithParamInterface<MoveCase>
{
};

const QColor palette[] = {Qt::red, Qt::green, Qt::blue};

TEST_P(Moving, StoresTheSlotLeftThenMovesThenShows)
{
    const MoveCase& c = GetParam();
    std::vector<std::pair<std::string, QColor>> named;
    for (int i = 0; i < c.photos; ++i)
        named.push_back({std::string(1, static_cast<char>('a' + i)) + ".jpg", palette[i]});
    writePhotos(named);
    startWith("a.jpg");
    for (int i = 0; i < c.photos; ++i)
        Module1.comment[static_cast<std::size_t>(i)] = QStringLiteral("own %1").arg(i);
    Module1.photo_index = c.from;
    window->z_show_data();
    window->l_comment->setPlainText(QStringLiteral("typed"));

    // A refusal comes after the slot was stored and before anything moved.
    int indexWhileRefused = -1;
    QString storedWhileRefused;
    dialogs.whileMessageOpen = [&](const ScriptedDialogs::Message&) {
        indexWhileRefused = Module1.photo_index;
        storedWhileRefused = Module1.comment[static_cast<std::size_t>(c.from)];
    };
    (window.get()->*c.handler)();

    const auto to = static_cast<std::size_t>(c.to);
    EXPECT_EQ(Module1.photo_index, c.to);
    EXPECT_EQ(Module1.comment[static_cast<std::size_t>(c.from)], QStringLiteral("typed"))
        << "the comment goes to the slot that was left";
    for (int i = 0; i < c.photos; ++i) {
        if (i != c.from) {
            EXPECT_EQ(Module1.comment[static_cast<std::size_t>(i)],
                      QStringLiteral("own %1").arg(i));
        }
    }
    EXPECT_EQ(Module1.out_flag[static_cast<std::size_t>(c.from)], 0);

    EXPECT_EQ(window->l_file_name->text(), Module1.file_name[to]);
    EXPECT_EQ(window->l_comment->toPlainText(), Module1.comment[to]);
    EXPECT_TRUE(window->k_out_sw[0]->isChecked());
    EXPECT_TRUE(nearColour(shownColour(*window), palette[to]));

    if (c.refusal.isEmpty()) {
        EXPECT_TRUE(dialogs.messages.empty());
    } else {
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0], (ScriptedDialogs::Message{c.refusal, message}));
        EXPECT_EQ(indexWhileRefused, c.from);
        EXPECT_EQ(storedWhileRefused, QStringLiteral("typed"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, Moving,
    ::testing::Values(MoveCase{"next", 3, 0, &Main::k_incre_Click, 1, {}},
                      MoveCase{"previous", 3, 2, &Main::k_decre_Click, 1, {}},
                      MoveCase{"previous_at_slot_0", 3, 0, &Main::k_decre_Click, 0, noEarlier},
                      MoveCase{"next_at_the_last", 3, 2, &Main::k_incre_Click, 2, noLater},
                      MoveCase{"first", 3, 2, &Main::m_first_Click, 0, {}},
                      MoveCase{"last", 3, 0, &Main::m_last_Click, 2, {}},
                      MoveCase{"first_on_the_first", 3, 0, &Main::m_first_Click, 0, {}},
                      MoveCase{"last_on_the_last", 3, 2, &Main::m_last_Click, 2, {}},
                      MoveCase{"previous_with_one_photo", 1, 0, &Main::k_decre_Click, 0, noEarlier},
                      MoveCase{"next_with_one_photo", 1, 0, &Main::k_incre_Click, 0, noLater}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(WindowTest, LastOfAFullTableIsSlot200)
{
    const QByteArray photo = solidJpeg(Qt::gray, 8, 8);
    for (int i = 0; i < 201; ++i)
        photos.write(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')).toStdString(), photo,
                     localTime(2004, 5, 16) + i);
    startWith("p000.jpg");
    window->m_last_Click();
    EXPECT_EQ(Module1.photo_index, 200);
    EXPECT_EQ(window->l_file_name->text(), QStringLiteral("p200.jpg"));
    window->k_incre_Click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{noLater});
}

TEST_F(WindowTest, ChoosingLeaveOutStoresCommentAndChoiceAndLocksTheBox)
{
    writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    startWith("a.jpg");
    EXPECT_EQ(window->l_comment->palette().color(QPalette::Base), windowColour());
    window->l_comment->setPlainText(QStringLiteral("a comment"));

    window->k_out_sw[1]->click();
    EXPECT_EQ(Module1.out_flag[0], 1);
    EXPECT_EQ(Module1.comment[0], QStringLiteral("a comment"));
    EXPECT_TRUE(window->l_comment->isReadOnly());
    EXPECT_EQ(window->l_comment->palette().color(QPalette::Base), buttonFaceColour());
    EXPECT_EQ(window->l_comment->toPlainText(), QStringLiteral("a comment")) << "the text stays";
    EXPECT_FALSE(window->k_out_sw[0]->isChecked());

    window->k_out_sw[0]->click();
    EXPECT_EQ(Module1.out_flag[0], 0);
    EXPECT_FALSE(window->l_comment->isReadOnly());
    EXPECT_EQ(window->l_comment->palette().color(QPalette::Base), windowColour());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WindowTest, MovingOntoALeftOutSlotLocksTheBoxAndMovingOnUnlocksIt)
{
    writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::green}, {"c.jpg", Qt::blue}});
    startWith("a.jpg");
    Module1.out_flag[1] = 1;
    Module1.comment[1] = QStringLiteral("left out");

    window->k_incre_Click();
    EXPECT_TRUE(window->k_out_sw[1]->isChecked());
    EXPECT_FALSE(window->k_out_sw[0]->isChecked());
    EXPECT_TRUE(window->l_comment->isReadOnly());
    EXPECT_EQ(window->l_comment->palette().color(QPalette::Base), buttonFaceColour());
    EXPECT_EQ(window->l_comment->toPlainText(), QStringLiteral("left out"));

    window->k_incre_Click();
    EXPECT_EQ(Module1.out_flag[1], 1) << "stored as it was shown";
    EXPECT_TRUE(window->k_out_sw[0]->isChecked());
    EXPECT_FALSE(window->l_comment->isReadOnly());
    EXPECT_EQ(window->l_comment->palette().color(QPalette::Base), windowColour());
}

TEST_F(WindowTest, StoringWithNeitherMemberSelectedLeavesThePhotoOut)
{
    start();
    ASSERT_FALSE(window->k_out_sw[0]->isChecked() || window->k_out_sw[1]->isChecked());
    window->l_comment->setPlainText(QStringLiteral("x"));
    window->z_get_usr_data();
    EXPECT_EQ(Module1.comment[0], QStringLiteral("x"));
    EXPECT_EQ(Module1.out_flag[0], 1);
}

TEST_F(WindowTest, ChoiceWithAnEmptyTableStoresIntoSlot0UntilTheNextScan)
{
    start();
    window->l_comment->setPlainText(QStringLiteral("before any folder"));
    window->k_out_sw[1]->click();
    EXPECT_EQ(Module1.comment[0], QStringLiteral("before any folder"));
    EXPECT_EQ(Module1.out_flag[0], 1);
    EXPECT_TRUE(window->l_comment->isReadOnly());
    EXPECT_TRUE(dialogs.messages.empty());

    writePhotos({{"a.jpg", Qt::red}});
    dialogs.openFileAnswers.push_back({photoPath("a.jpg"), "a.jpg"});
    window->k_open_Click();
    EXPECT_TRUE(Module1.comment[0].isEmpty());
    EXPECT_EQ(Module1.out_flag[0], 0);
    EXPECT_FALSE(window->l_comment->isReadOnly());
    EXPECT_TRUE(window->l_comment->toPlainText().isEmpty());
}

TEST_F(WindowTest, StretchesEveryPictureToTheWholeBox)
{
    // An upright picture, red on the left, blue on the right: stretched, not
    // fitted, both colours reach the box's edges.
    QImage upright(30, 60, QImage::Format_RGB32);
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
    const QImage shown = window->Image1->pixmap().toImage();
    EXPECT_EQ(shown.size(), QSize(640, 480));
    EXPECT_EQ(window->Image1->size(), QSize(640, 480));
    for (const int y : {2, 240, 477}) {
        EXPECT_TRUE(nearColour(shown.pixelColor(2, y), Qt::red)) << y;
        EXPECT_TRUE(nearColour(shown.pixelColor(250, y), Qt::red)) << y;
        EXPECT_TRUE(nearColour(shown.pixelColor(390, y), Qt::blue)) << y;
        EXPECT_TRUE(nearColour(shown.pixelColor(637, y), Qt::blue)) << y;
    }
}

// A photo that cannot be shown: the show goes on with a grey box, then says
// so. Nothing else may change about the slots.
struct BrokenCase
{
    const char* what;
    std::function<void(TestFolder&, const std::string&)> breakIt;
};

void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.what;
}

class BrokenPicture : public WindowTest, public ::testing::WithParamInterface<BrokenCase>
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::green}, {"c.jpg", Qt::blue}});
    }
};

bool allGrey(const QImage& image)
{
    for (int y = 0; y < image.height(); y += 16)
        for (int x = 0; x < image.width(); x += 16)
            if (image.pixelColor(x, y) != QColor(Qt::gray))
                return false;
    return true;
}

TEST_P(BrokenPicture, MoveShowsTheWholeSlotWithAGreyBoxThenSaysSo)
{
    startWith("a.jpg");
    GetParam().breakIt(photos, "b.jpg");
    Module1.comment[1] = QStringLiteral("own 1");
    Module1.out_flag[1] = 1;
    window->l_comment->setPlainText(QStringLiteral("typed 0"));

    // While the message is open the window already holds slot 1.
    QString nameShown, commentShown;
    bool leftOutShown = false, greyShown = false;
    dialogs.whileMessageOpen = [&](const ScriptedDialogs::Message&) {
        nameShown = window->l_file_name->text();
        commentShown = window->l_comment->toPlainText();
        leftOutShown = window->k_out_sw[1]->isChecked() && window->l_comment->isReadOnly();
        greyShown = allGrey(window->Image1->pixmap().toImage());
    };
    window->k_incre_Click();

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              (ScriptedDialogs::Message{QStringLiteral("b.jpg を表示できません"),
                                        QStringLiteral("エラー")}));
    EXPECT_EQ(Module1.photo_index, 1);
    EXPECT_EQ(Module1.comment[0], QStringLiteral("typed 0"));
    EXPECT_EQ(nameShown, QStringLiteral("b.jpg"));
    EXPECT_EQ(commentShown, QStringLiteral("own 1"));
    EXPECT_TRUE(leftOutShown);
    EXPECT_TRUE(greyShown);
    EXPECT_EQ(window->l_file_date->text(), platform::dateTextGeneral(Module1.file_date[1]));

    // The user goes on: what is typed now belongs to slot 1.
    window->k_out_sw[0]->click();
    window->l_comment->setPlainText(QStringLiteral("typed 1"));
    window->k_incre_Click();
    EXPECT_EQ(Module1.comment[1], QStringLiteral("typed 1"));
    EXPECT_EQ(Module1.out_flag[1], 0);
    EXPECT_EQ(Module1.comment[0], QStringLiteral("typed 0"));
    EXPECT_EQ(window->l_file_name->text(), QStringLiteral("c.jpg"));
    EXPECT_TRUE(nearColour(shownColour(*window), Qt::blue));
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

using BrokenOldest = BrokenPicture;

TEST_P(BrokenOldest, ScanStillHandsOverWithAllFourButtons)
{
    const auto oldest = photos.path() / "a.jpg";
    const auto time = std::filesystem::last_write_time(oldest);
    GetParam().breakIt(photos, "a.jpg");
    std::filesystem::last_write_time(oldest, time); // still the oldest
    startWith("b.jpg");
    EXPECT_EQ(dialogs.messageTexts(), QStringList{QStringLiteral("a.jpg を表示できません")});
    EXPECT_EQ(window->l_file_name->text(), QStringLiteral("a.jpg"));
    EXPECT_TRUE(allGrey(window->Image1->pixmap().toImage()));
    for (QPushButton* b : {window->k_decre, window->k_incre, window->k_list, window->k_komoji})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    window->k_incre_Click();
    EXPECT_EQ(window->l_file_name->text(), QStringLiteral("b.jpg"));
    EXPECT_TRUE(nearColour(shownColour(*window), Qt::green));
}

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

const BrokenCase brokenCases[] = {
    BrokenCase{
        "deleted",
        [](TestFolder& f, const std::string& name) { std::filesystem::remove(f.path() / name); }},
    BrokenCase{"truncated",
               [](TestFolder& f, const std::string& name) {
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

// A deleted photo is not listed, so the scan meets only the others.
INSTANTIATE_TEST_SUITE_P(Pictures, BrokenOldest,
                         ::testing::ValuesIn(std::begin(brokenCases) + 1, std::end(brokenCases)),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
