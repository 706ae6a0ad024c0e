// The picture box as the window fills it: a photo that the camera turned,
// and what a screen reader hears of it.

#include "support/test_pictures.h"
#include "window_fixture.h"

#include <QAccessible>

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

TEST_F(Picture, ScreenReadersNameTheShownPhotoAndTheCommentBox)
{
    writePhotos({{"DSC0001.JPG", Qt::red}, {"DSC0002.JPG", Qt::blue}});
    startWith("DSC0001.JPG");
    QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(ui->pictureLabel);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->role(), QAccessible::Graphic);
    EXPECT_EQ(picture->text(QAccessible::Name), QStringLiteral("DSC0001.JPG"));
    EXPECT_EQ(picture->text(QAccessible::Description), QStringLiteral("写真"));

    ui->nextButton->click();
    EXPECT_EQ(picture->text(QAccessible::Name), QStringLiteral("DSC0002.JPG"));
    ui->lowerCaseButton->click();
    EXPECT_EQ(picture->text(QAccessible::Name), QStringLiteral("dsc0002.jpg"));

    QAccessibleInterface* comment = QAccessible::queryAccessibleInterface(ui->commentEdit);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->text(QAccessible::Name), QStringLiteral("コメント"));
}

} // namespace
