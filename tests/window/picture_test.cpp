// The picture box as the window fills it: a photo that the camera turned,
// and what a screen reader hears of it.

#include "support/jpeg_bytes.h"
#include "support/test_pictures.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QFile>
#include <functional>
#include <memory>

namespace {

// The tests start the whole window on photos written for them and look at the result from outside:
// the pixels of the picture label, and the texts its accessible interface gives. For screen
// colours, a fake source of profiles is handed to the window, and what the label shows is compared
// with the same file decoded directly for the same box and profile. The test changes the profile
// first and then calls the window's stored callback, as a desktop would.
const QSize box(640, 480);
// Both points lie on the middle column, 100 pixels from the upper and lower edge, well away from
// the seam between the colours at 240.
const QPoint top(320, 100), bottom(320, 380);

using Picture = WindowTest;

// The 96x32 photo becomes 32x96 when turned. At the box's full height of 480 it is 160 wide,
// enough to cover both test points on the middle column.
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
    // Fetched once and used through the move and the renaming, so the texts must follow the
    // label's present photo.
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

// The profile that the fake desktop names, and the window's watch of it.
struct NamedProfile
{
    // Kept outside the fake, so that the test can still change it after the window has taken the
    // fake over.
    QByteArray profile;
    std::function<void()> changed;
};

class FakeScreenProfiles : public platform::ScreenProfiles
{
public:
    explicit FakeScreenProfiles(NamedProfile& named) : named_(named) {}
    QByteArray profileFor(QWindow&) override { return named_.profile; }
    // Only stores the callback; nothing runs until the test calls it.
    void watch(std::function<void()> changed) override { named_.changed = std::move(changed); }

private:
    NamedProfile& named_;
};

QImage decodedFor(const QString& path, const QByteArray& screenProfile)
{
    photo::PictureLoadOptions options;
    options.screenProfile = screenProfile;
    return photo::loadStampedPicture(path, box, options).picture;
}

TEST_F(Picture, FollowsTheScreenProfileThatTheDesktopNames)
{
    QFile adobe(QStringLiteral("/usr/share/color/icc/colord/AdobeRGB1998.icc"));
    ASSERT_TRUE(adobe.open(QIODevice::ReadOnly)) << "scripts/setup.sh test installs it";
    const QByteArray wideScreen = adobe.readAll();
    writePhotos({{"DSC0001.JPG", QColor(230, 40, 30)}});
    startWith("DSC0001.JPG");
    const QImage plain = decodedFor(photoPath("DSC0001.JPG"), {});
    const QImage onWideScreen = decodedFor(photoPath("DSC0001.JPG"), wideScreen);
    // If both decodes looked alike, the comparisons below could not tell which profile the window
    // used.
    ASSERT_NE(plain, onWideScreen);
    const auto shown = [&] {
        window->waitForShownPicture();
        // QImage's comparison fails for different pixel formats, so the label's picture is brought
        // to RGB32 first.
        return ui->pictureLabel->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(shown(), plain);

    NamedProfile named{wideScreen, {}};
    window->useScreenProfiles(std::make_unique<FakeScreenProfiles>(named));
    showActive();
    EXPECT_EQ(shown(), onWideScreen) << "taken when the window is shown";

    named.profile.clear();
    // Shows that the window has registered its watch; calling an empty std::function would throw.
    ASSERT_TRUE(named.changed);
    named.changed();
    EXPECT_EQ(shown(), plain) << "taken again when the desktop names another";
}

} // namespace
