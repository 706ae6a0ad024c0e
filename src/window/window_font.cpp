#include "window_font.h"

#include <QFontInfo>
#include <QWidget>
#include <QtGlobal>

void useWindowFont(QWidget& window)
{
    // The controls keep their sizes in pixels, so the font is sized in pixels
    // too: 12 pixels, 9 points at 96 dpi, whatever the desktop's font settings
    // say. IPA P Gothic, a proportional Japanese face, draws every caption
    // whole in its control; wider faces cut the access-key hints.
    QFont font(QString::fromLatin1(windowFontFamily));
    font.setPixelSize(12);
    window.setFont(font);
    if (QFontInfo(window.font()).family() != window.font().family())
        qWarning("Miramido: the font %s (Debian package fonts-ipafont-gothic) is not installed; "
                 "some captions may be cut short",
                 qPrintable(window.font().family()));
}
