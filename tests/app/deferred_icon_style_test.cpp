/*
 * Compares pixels to show that the deferring style changes nothing visible, first icon by icon and
 * then over the whole window. The window's plain picture must be drawn before
 * deferExtensionIcons() replaces the application's style, which both drawings take from
 * QApplication.
 */
#include "album/album.h"
#include "app/deferred_icon_style.h"
#include "platform/files.h"
#include "support/scripted_dialogs.h"
#include "window/main_window.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <gtest/gtest.h>
#include <memory>

namespace {

QImage iconPicture(const QIcon& icon)
{
    // One size and one pixel format for both sides, so that only the pixels decide the comparison.
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(DeferredIconStyle, DrawsEveryStandardIconAsItsBaseStyleDoes)
{
    const QString name = QApplication::style()->name();
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(name));
    const program::DeferredIconStyle deferred(QStyleFactory::create(name));
    for (const QStyle::StandardPixmap icon :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
          QStyle::SP_MessageBoxWarning, QStyle::SP_DialogOkButton}) {
        const QImage expected = iconPicture(plain->standardIcon(icon));
        // Two null images compare equal, so an icon missing from both styles would otherwise pass.
        ASSERT_FALSE(expected.isNull()) << icon;
        EXPECT_EQ(iconPicture(deferred.standardIcon(icon)), expected) << icon;
    }
}

// The window before any folder, as drawn in the application's style.
QImage drawnWindow()
{
    album::Album album;
    ScriptedDialogs dialogs;
    MainWindow window(album, dialogs, platform::programFolder());
    window.openCommandLine(QString());
    window.show();
    // Handles the events that showing the window has queued before the picture is taken.
    QApplication::processEvents();
    return window.grab().toImage();
}

TEST(DeferredIconStyle, DrawsTheWindowAsTheStyleItStandsIn)
{
    const QImage plain = drawnWindow();
    program::deferExtensionIcons();
    // Had the style not been replaced, the two drawings would match without proving anything.
    ASSERT_NE(qobject_cast<QProxyStyle*>(QApplication::style()), nullptr);
    EXPECT_EQ(drawnWindow(), plain);
}

} // namespace
