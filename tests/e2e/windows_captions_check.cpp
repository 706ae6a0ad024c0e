// Run from a copy of the Windows release folder: the window, as the program
// makes it with the font it provides at start, must draw every caption whole
// in its control, in IPAPGothic itself. Prints what it measured; exits with 1
// when the font is another or a caption does not fit.

#include "album/album.h"
#include "app/interface_font.h"
#include "platform/files.h"
#include "support/caption_fit.h"
#include "window/main_window.h"
#include "window/qt_dialogs.h"
#include "window/window_font.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // As the program's main does.
    const QString family = QString::fromLatin1(windowFontFamily);
    const auto source = program::provideFontFamily(family, platform::programFolder() / "fonts");
    std::printf("font source: %s\n", source == program::FontSource::System ? "the system"
                                     : source == program::FontSource::Folder
                                         ? "fonts/ beside the program"
                                         : "none");

    album::Album album;
    QtDialogs dialogs;
    MainWindow window(album, dialogs, platform::programFolder());
    window.openCommandLine(QString());

    bool whole = true;
    // The screen's density, as Windows gives it (LogPixels): the captions
    // must fit at 120 and 144 dpi as at 96.
    // Qt scales the window by the screen's density over 96 dpi.
    std::printf("screen: %ld dpi, scale %.2f\n", std::lround(96 * window.devicePixelRatioF()),
                window.devicePixelRatioF());
    const QFontInfo font(window.font());
    std::printf("window font: %s, %d px\n", qPrintable(font.family()), font.pixelSize());
    if (font.family() != family) {
        std::printf("FAILED: the window draws in %s, not %s\n", qPrintable(font.family()),
                    qPrintable(family));
        whole = false;
    }
    int captions = 0;
    for (QWidget* control : window.centralWidget()->findChildren<QWidget*>()) {
        QString caption;
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            caption = button->text();
        else if (auto* label = qobject_cast<QLabel*>(control))
            caption = label->text();
        if (caption.isEmpty() || !control->isVisibleTo(&window))
            continue;
        ++captions;
        const int needed = widthForCaption(control, caption);
        const bool fits = needed <= control->width();
        std::printf("%s %-24s needs %3d px of %3d\n", fits ? "fits" : "CUT ",
                    qPrintable(control->objectName()), needed, control->width());
        whole = whole && fits;
    }
    // The captions of the buttons, the option buttons and the two labels.
    if (captions < 9) {
        std::printf("FAILED: only %d captions found\n", captions);
        whole = false;
    }
    std::fflush(stdout);
    return whole ? EXIT_SUCCESS : EXIT_FAILURE;
}
