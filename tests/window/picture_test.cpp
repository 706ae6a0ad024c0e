// The picture box as the window fills it: a photo that the camera turned.

#include "support/test_pictures.h"
#include "window_fixture.h"

namespace {

const QSize box(640, 480);
const QPoint top(320, 100), bottom(320, 380);

using Picture = WindowTest;

TEST_F(Picture, TurnedPhotoInTheWindowFillsTheBox)
{
    // Turned a quarter clockwise: the left half, red, ends up on top.
    photos.write("turned.jpg", withOrientation(encodeImage(redLeftBlueRight(96, 32)), 6));
    startWith("turned.jpg");
    const QImage shown = ui->pictureLabel->pixmap().toImage();
    EXPECT_EQ(shown.size(), box);
    EXPECT_TRUE(nearColour(shown.pixelColor(top), Qt::red));
    EXPECT_TRUE(nearColour(shown.pixelColor(bottom), Qt::blue));
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
