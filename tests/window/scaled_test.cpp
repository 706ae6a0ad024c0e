// The picture box on a dense screen: run with QT_SCALE_FACTOR=2, as ctest
// does, so that each pixel of the layout has two device pixels each way.

#include "window_fixture.h"

#include <QApplication>
#include <QPixmap>

namespace {

// Fine detail that a decode at the layout's size would lose: stripes one
// device pixel wide.
QImage stripes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

class DenseScreen : public WindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
        WindowTest::SetUp();
    }
};

TEST_F(DenseScreen, PhotoIsDecodedForTheDevicePixelsOfTheBoxAndDrawnOneToOne)
{
    photos.write("fine.jpg", encodeImage(stripes(1280, 960)));
    startWith("fine.jpg");
    showActive();
    ASSERT_EQ(ui->pictureLabel->devicePixelRatio(), 2.0);

    const QPixmap shown = ui->pictureLabel->pixmap();
    EXPECT_EQ(shown.size(), QSize(1280, 960));
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);
    EXPECT_EQ(shown.deviceIndependentSize(), QSizeF(640, 480));
    EXPECT_TRUE(dialogs.messages.empty());

    // On screen each device pixel is the photo's own: the stripes stay apart.
    const QImage painted = ui->pictureLabel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(painted.size(), QSize(1280, 960));
    EXPECT_EQ(painted, shown.toImage().convertToFormat(QImage::Format_RGB32));
    EXPECT_LT(qGray(painted.pixel(640, 480)), 64);
    EXPECT_GT(qGray(painted.pixel(641, 480)), 192);
}

TEST_F(DenseScreen, GreyBoxOfAPhotoThatCannotBeShownFillsTheDevicePixels)
{
    photos.write("broken.jpg", QByteArray("not a photo"));
    startWith("broken.jpg");
    const QImage shown = paintedBox(*ui);
    EXPECT_EQ(shown.size(), QSize(1280, 960));
    EXPECT_EQ(shown.pixelColor(1000, 900), QColor(Qt::gray));
    EXPECT_EQ(shown.pixelColor(1279, 959), QColor(Qt::gray));
    EXPECT_EQ(dialogs.messageTexts(), QStringList{QStringLiteral("broken.jpg を表示できません")});
}

} // namespace
