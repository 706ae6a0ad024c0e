// The pictures the window prepares while the user looks at a photo: a move
// shows what the file holds at that moment, prepared or not, and the window
// ends cleanly while a picture is being prepared.

#include "photo/picture.h"
#include "platform/file_stamp.h"
#include "support/case_name.h"
#include "support/jpeg_bytes.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <chrono>
#include <ctime>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;

const QSize box(640, 480);

// What the window shows for `name` when it reads the file now.
QImage directlyShown(const QString& name)
{
    return QPixmap::fromImage(photo::loadPicture(name, box)).toImage();
}

// A file system keeps its times in ticks of its clock: a change within the
// tick of the last one would leave every time of the file as it was.
void waitForTheClockToPass(const fs::path& file)
{
    struct stat status = {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    timespec now = {};
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec < status.st_ctim.tv_sec ||
             (now.tv_sec == status.st_ctim.tv_sec && now.tv_nsec <= status.st_ctim.tv_nsec));
}

// Whether this process holds `file` open.
bool isOpenHere(const fs::path& file)
{
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(fd.path(), error) == file)
            return true;
    }
    return false;
}

// `jpeg` and zero bytes after its end, `size` bytes in all.
QByteArray paddedTo(QByteArray jpeg, qsizetype size)
{
    if (jpeg.size() > size)
        throw std::logic_error("the picture is longer than the file it should fill");
    return jpeg + QByteArray(size - jpeg.size(), '\0');
}

using PreparedPicture = WindowTest;

TEST_F(PreparedPicture, NeighbourShownIsWhatTheFileGivesWhenReadAtTheMove)
{
    // Turned, progressive, plain: the worker reads them as the window does.
    photos.write("a.jpg", withOrientation(encodeImage(redLeftBlueRight(96, 32)), 6),
                 localTime(2004, 5, 16, 12, 0));
    photos.write("b.jpg", encodeImage(redLeftBlueRight(90, 60), "JPEG", true),
                 localTime(2004, 5, 16, 12, 1));
    photos.write("c.jpg", solidJpeg(Qt::green), localTime(2004, 5, 16, 12, 2));
    startWith("a.jpg");
    for (const auto& [move, name] : {std::pair{ui->nextButton, "b.jpg"},
                                     {ui->nextButton, "c.jpg"},
                                     {ui->previousButton, "b.jpg"},
                                     {ui->previousButton, "a.jpg"}}) {
        window->waitForPreparedNeighbours();
        move->click();
        ASSERT_EQ(ui->fileNameLabel->text(), QString::fromLatin1(name));
        EXPECT_EQ(ui->pictureLabel->pixmap().toImage(), directlyShown(QString::fromLatin1(name)))
            << name;
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

// The pictures prepared beside the shown photo: the two ahead in the
// direction of travel, and the one behind; what no longer neighbours the
// shown photo is dropped and decoded again when it does.
TEST_F(PreparedPicture, NeighboursAreTheTwoAheadAndTheOneBehind)
{
    writePhotos({{"a.jpg", Qt::red},
                 {"b.jpg", Qt::green},
                 {"c.jpg", Qt::blue},
                 {"d.jpg", Qt::yellow},
                 {"e.jpg", Qt::cyan},
                 {"f.jpg", Qt::magenta}});
    struct Step
    {
        const char* what;
        std::function<void()> move;
        std::array<int, 6> decodes; // of a to f, from the start
    };
    startWith("a.jpg");
    for (const Step& step : {
             Step{"the start, at the first photo", [] {}, {1, 1, 1, 0, 0, 0}},
             Step{"forward onto b", [&] { ui->nextButton->click(); }, {1, 1, 1, 1, 0, 0}},
             Step{"forward onto c", [&] { ui->nextButton->click(); }, {1, 1, 1, 1, 1, 0}},
             Step{"back onto b", [&] { ui->previousButton->click(); }, {2, 1, 1, 1, 1, 0}},
             Step{"onto the last, f", [&] { ui->lastAction->trigger(); }, {2, 1, 1, 2, 2, 1}},
         }) {
        SCOPED_TRACE(step.what);
        step.move();
        window->waitForPreparedNeighbours();
        std::array<int, 6> decodes{};
        for (std::size_t i = 0; i < decodes.size(); ++i)
            decodes[i] = decoder.decodes(QStringLiteral("%1.jpg").arg(QChar(char16_t(u'a' + i))));
        EXPECT_EQ(decodes, step.decodes);
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

// A neighbour's file changes after its picture was prepared.
struct Change
{
    const char* what;
    std::function<void(TestFolder&)> onB; // b.jpg, green and prepared
    QColor shown;                         // invalid: nothing can be shown
};

void PrintTo(const Change& c, std::ostream* os)
{
    *os << c.what;
}

// b.jpg is longer than it needs to be, so that another picture fits in.
constexpr qsizetype bSize = 4096;

const Change changes[] = {
    {"rewritten in place, as long as before, its time set back",
     [](TestFolder& f) {
         const fs::path b = f.path() / "b.jpg";
         const auto time = fs::last_write_time(b);
         waitForTheClockToPass(b);
         f.write("b.jpg", paddedTo(solidJpeg(Qt::blue), bSize));
         fs::last_write_time(b, time);
     },
     Qt::blue},
    {"replaced by another file of the same time",
     [](TestFolder& f) {
         const fs::path b = f.path() / "b.jpg";
         const fs::path other = f.write("other.tmp", paddedTo(solidJpeg(Qt::blue), bSize));
         fs::last_write_time(other, fs::last_write_time(b));
         fs::rename(other, b);
     },
     Qt::blue},
    {"renamed, and another photo renamed to its name",
     [](TestFolder& f) {
         fs::rename(f.path() / "b.jpg", f.path() / "b_before.jpg");
         fs::rename(f.path() / "c.jpg", f.path() / "b.jpg");
     },
     Qt::blue},
    {"cut short", [](TestFolder& f) { fs::resize_file(f.path() / "b.jpg", 200); }, {}},
    {"deleted", [](TestFolder& f) { fs::remove(f.path() / "b.jpg"); }, {}},
};

class ChangedAfterItWasPrepared : public WindowTest, public ::testing::WithParamInterface<Change>
{
};

TEST_P(ChangedAfterItWasPrepared, IsReadAgain)
{
    writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::green}, {"c.jpg", Qt::blue}});
    photos.write("b.jpg", paddedTo(solidJpeg(Qt::green), bSize), localTime(2004, 5, 16, 12, 1));
    startWith("a.jpg");
    window->waitForPreparedNeighbours();
    GetParam().onB(photos);

    ui->nextButton->click();
    EXPECT_EQ(ui->fileNameLabel->text(), QStringLiteral("b.jpg"));
    if (GetParam().shown.isValid()) {
        EXPECT_TRUE(nearColour(shownColour(*ui), GetParam().shown));
        EXPECT_TRUE(dialogs.messages.empty());
    } else {
        EXPECT_TRUE(showsGreyBox(*ui));
        EXPECT_EQ(dialogs.messageTexts(), QStringList{QStringLiteral("b.jpg を表示できません")});
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedAfterItWasPrepared, ::testing::ValuesIn(changes),
                         CaseName());

TEST_F(PreparedPicture, QuickMovesBackAndForthShowTheRightPhotoEveryTime)
{
    const std::vector<QColor> colours{Qt::red,  Qt::green,   Qt::blue,  Qt::yellow,
                                      Qt::cyan, Qt::magenta, Qt::white, Qt::black};
    std::vector<std::pair<std::string, QColor>> named;
    for (std::size_t i = 0; i < colours.size(); ++i)
        named.push_back({"p" + std::to_string(i) + ".jpg", colours[i]});
    writePhotos(named);
    startWith("p0.jpg");

    // No move waits for the look-ahead of the one before.
    const auto next = [this] { ui->nextButton->click(); };
    const auto previous = [this] { ui->previousButton->click(); };
    const auto first = [this] { ui->firstAction->trigger(); };
    const auto last = [this] { ui->lastAction->trigger(); };
    const std::vector<std::pair<std::function<void()>, int>> moves{
        {next, 1},     {next, 2},     {previous, 1}, {next, 2}, {next, 3},
        {last, 7},     {previous, 6}, {previous, 5}, {next, 6}, {first, 0},
        {next, 1},     {previous, 0}, {next, 1},     {next, 2}, {next, 3},
        {previous, 2}, {last, 7},     {first, 0},    {last, 7}, {previous, 6}};
    for (std::size_t i = 0; i < moves.size(); ++i) {
        moves[i].first();
        const auto shown = static_cast<std::size_t>(moves[i].second);
        ASSERT_EQ(album.currentIndex(), moves[i].second) << "move " << i;
        EXPECT_EQ(ui->fileNameLabel->text(), QString::fromStdString(named[shown].first))
            << "move " << i;
        EXPECT_TRUE(nearColour(shownColour(*ui), colours[shown])) << "move " << i;
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PreparedPicture, AnotherFolderOfTheSameNamesShowsItsOwnPhotos)
{
    writePhotos({{"a.jpg", Qt::red}, {"b.jpg", Qt::green}});
    startWith("a.jpg");
    window->waitForPreparedNeighbours();

    TestFolder other;
    other.write("a.jpg", solidJpeg(Qt::blue), localTime(2004, 5, 16, 12, 0));
    other.write("b.jpg", solidJpeg(Qt::yellow), localTime(2004, 5, 16, 12, 1));
    dialogs.openFileAnswers.push_back({other.qpath() + "/a.jpg", "a.jpg"});
    ui->openButton->click();
    EXPECT_TRUE(nearColour(shownColour(*ui), Qt::blue));
    window->waitForPreparedNeighbours();
    ui->nextButton->click();
    EXPECT_TRUE(nearColour(shownColour(*ui), Qt::yellow));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PreparedPicture, RenamedToLowerCaseShowsTheSamePhotosUnderTheirNewNames)
{
    writePhotos({{"A.JPG", Qt::red}, {"B.JPG", Qt::green}, {"C.JPG", Qt::blue}});
    startWith("A.JPG");
    window->waitForPreparedNeighbours();
    ui->lowerCaseButton->click();
    dialogs.messages.clear();

    ui->nextButton->click();
    EXPECT_EQ(ui->fileNameLabel->text(), QStringLiteral("b.jpg"));
    EXPECT_TRUE(nearColour(shownColour(*ui), Qt::green));
    window->waitForPreparedNeighbours();
    ui->nextButton->click();
    EXPECT_EQ(ui->fileNameLabel->text(), QStringLiteral("c.jpg"));
    EXPECT_TRUE(nearColour(shownColour(*ui), Qt::blue));
    EXPECT_TRUE(dialogs.messages.empty());
}

// The first photo small, its neighbour large enough that its decode is still
// running when the window goes.
class LargeNeighbour : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        QImage large(3000, 2000, QImage::Format_RGB32);
        for (int y = 0; y < large.height(); ++y)
            for (int x = 0; x < large.width(); ++x)
                large.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
        photos.write("a.jpg", solidJpeg(Qt::red), localTime(2004, 5, 16, 12, 0));
        photos.write("b.jpg", encodeImage(large, "JPEG", true), localTime(2004, 5, 16, 12, 1));
    }
};

TEST_F(LargeNeighbour, WindowClosedWhileItIsPreparedEndsCleanly)
{
    startWith("a.jpg");

    window.reset();
    EXPECT_FALSE(isOpenHere(photos.path() / "b.jpg")) << "a decode outlived the window";
}

// As the program ends: 終了 closes the last window, the event loop returns,
// then the window goes.
TEST_F(LargeNeighbour, QuitWhileItIsPreparedEndsTheEventLoopWithSuccess)
{
    startWith("a.jpg");
    window->show();
    QTimer::singleShot(0, ui->exitAction, &QAction::trigger);
    QTimer hang; // a loop that does not end fails instead
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    hang.start(20000);

    EXPECT_EQ(QApplication::exec(), 0);
    window.reset();
    EXPECT_FALSE(isOpenHere(photos.path() / "b.jpg")) << "a decode outlived the window";
}

} // namespace
