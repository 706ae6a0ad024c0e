// A photo whose picture takes long to decode, as a huge panorama does: the
// window shows the photo's name, date, comment and choice at once, its
// thumbnail until the picture comes, takes every command meanwhile, and
// stops the decode when the user moves away.

#include "support/jpeg_bytes.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

class WaitingPicture : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        writePhotos(
            {{"a.jpg", Qt::red}, {"b.jpg", Qt::green}, {"c.jpg", Qt::blue}, {"d.jpg", Qt::yellow}});
    }
    // A window that waited for the held decode would hang the test: after a
    // while the decode is let go, and the test fails on what it finds.
    void TearDown() override
    {
        watchdog_ = {};
        WindowTest::TearDown();
    }
    void holdWithWatchdog(const QString& name, bool afterThumbnail = false)
    {
        decoder.hold(name, afterThumbnail);
        watchdog_ = std::jthread([this](const std::stop_token& stop) {
            std::mutex mutex;
            std::unique_lock lock(mutex);
            if (!std::condition_variable_any().wait_for(lock, stop, 20s, [] { return false; }))
                decoder.letGo();
        });
    }

private:
    std::jthread watchdog_;
};

TEST_F(WaitingPicture, MoveDuringAHeldDecodeShowsTheNewPhotoAtOnceAndStopsTheDecodeLeft)
{
    startWith("a.jpg");
    annotate(3, QStringLiteral("d's own"), false);
    const int decodedBefore = decoder.decodes(QStringLiteral("d.jpg"));
    holdWithWatchdog("d.jpg");

    ui->lastAction->trigger();
    ASSERT_TRUE(decoder.waitUntilHolding());
    EXPECT_EQ(ui->fileNameLabel->text(), QStringLiteral("d.jpg"));
    EXPECT_EQ(ui->dateLabel->text(), platform::dateTextGeneral(album.at(3).modified));
    EXPECT_EQ(ui->commentEdit->toPlainText(), QStringLiteral("d's own"));
    EXPECT_TRUE(ui->leaveOutButton->isChecked());
    // No thumbnail in these photos: grey, never the picture of a.
    EXPECT_EQ(paintedBox(*ui).pixelColor(320, 240), QColor(Qt::gray));

    ui->firstAction->trigger();
    EXPECT_EQ(ui->fileNameLabel->text(), QStringLiteral("a.jpg"));
    EXPECT_TRUE(nearColour(shownColour(*ui), Qt::red));
    window->waitForPreparedNeighbours();
    EXPECT_EQ(decoder.stops(QStringLiteral("d.jpg")), 1) << "the decode left was not stopped";
    EXPECT_EQ(decoder.decodes(QStringLiteral("d.jpg")), decodedBefore + 1);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WaitingPicture, DecodeOfANeighbourLeftGoesOnAsPreparation)
{
    holdWithWatchdog("c.jpg");
    startWith("a.jpg");
    ui->nextButton->click(); // onto b: its neighbour c is being prepared
    ASSERT_TRUE(decoder.waitUntilHolding());
    ui->nextButton->click();     // onto c, whose decode runs
    ui->previousButton->click(); // back to b, whose neighbour c still is
    decoder.letGo();
    window->waitForPreparedNeighbours();
    ui->nextButton->click();
    EXPECT_TRUE(nearColour(ui->pictureLabel->pixmap().toImage().pixelColor(320, 240), Qt::blue))
        << "c's picture was not ready at the move";
    EXPECT_EQ(decoder.decodes(QStringLiteral("c.jpg")), 1);
    EXPECT_EQ(decoder.stops(QStringLiteral("c.jpg")), 0);
}

TEST_F(WaitingPicture, ThumbnailIsShownUntilThePictureComes)
{
    // Red photo, green thumbnail, turned a quarter: the thumbnail turns too.
    QImage thumbnail(32, 16, QImage::Format_RGB32);
    thumbnail.fill(Qt::green);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            thumbnail.setPixelColor(x, y, Qt::magenta);
    photos.write("e.jpg", withExifThumbnail(solidJpeg(Qt::red, 128, 64), 6, encodeImage(thumbnail)),
                 localTime(2004, 5, 16, 13, 0));
    startWith("a.jpg");
    holdWithWatchdog("e.jpg", true);
    ui->lastAction->trigger();
    ASSERT_TRUE(decoder.waitUntilHolding());
    ASSERT_TRUE(waitUntil([&] {
        return nearColour(ui->pictureLabel->pixmap().toImage().pixelColor(320, 100), Qt::magenta);
    })) << "no thumbnail while the picture was held";
    EXPECT_TRUE(nearColour(ui->pictureLabel->pixmap().toImage().pixelColor(320, 380), Qt::green));
    EXPECT_EQ(ui->pictureLabel->pixmap().toImage().size(), QSize(640, 480));

    decoder.letGo();
    EXPECT_TRUE(nearColour(shownColour(*ui), Qt::red));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WaitingPicture, PhotoThatCannotBeShownSaysSoOnlyWhileItIsShown)
{
    photos.write("b.jpg", QByteArray("no photo"), localTime(2004, 5, 16, 12, 1));
    holdWithWatchdog("b.jpg");
    startWith("a.jpg");
    ASSERT_TRUE(decoder.waitUntilHolding()); // b, a's neighbour, held while prepared
    ui->nextButton->click();
    ui->nextButton->click(); // on to c before b's decode failed
    decoder.letGo();
    window->waitForPreparedNeighbours();
    EXPECT_TRUE(nearColour(shownColour(*ui), Qt::blue));
    EXPECT_TRUE(dialogs.messages.empty()) << "a photo the user left gave a box";

    ui->previousButton->click();
    window->waitForShownPicture();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{QStringLiteral("b.jpg を表示できません")});
    EXPECT_TRUE(showsGreyBox(*ui));
}

TEST_F(WaitingPicture, CommentAndChoiceWhileThePictureDecodesBelongToThatPhoto)
{
    // Held from the start: c is prepared while a is shown, two photos ahead.
    holdWithWatchdog("c.jpg");
    startWith("a.jpg");
    ui->nextButton->click();
    ui->nextButton->click();
    ASSERT_TRUE(decoder.waitUntilHolding());
    ui->commentEdit->setPlainText(QStringLiteral("typed while c decodes"));
    ui->leaveOutButton->click();
    ui->nextButton->click();
    decoder.letGo();
    window->waitForPreparedNeighbours();

    EXPECT_EQ(album.at(2).comment, QStringLiteral("typed while c decodes"));
    EXPECT_FALSE(album.at(2).included);
    EXPECT_TRUE(album.at(3).comment.isEmpty());
    EXPECT_TRUE(album.at(3).included);
    EXPECT_TRUE(nearColour(shownColour(*ui), Qt::yellow));
}

// 終了 while the shown photo's decode is held: the event loop ends with
// success at once, and the window's end stops the decode instead of waiting.
TEST_F(WaitingPicture, QuitDuringAHeldDecodeEndsWithSuccessAndStopsIt)
{
    startWith("a.jpg");
    window->show();
    holdWithWatchdog("d.jpg");
    ui->lastAction->trigger();
    ASSERT_TRUE(decoder.waitUntilHolding());
    QTimer::singleShot(0, ui->exitAction, &QAction::trigger);
    EXPECT_EQ(QApplication::exec(), 0);
    window.reset();
    EXPECT_EQ(decoder.stops(QStringLiteral("d.jpg")), 1) << "the end waited for the decode";
}

} // namespace
