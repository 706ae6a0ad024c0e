#pragma once

#include <QProxyStyle>

namespace program {

// The application's style as the desktop or the command line chose it, but
// for the icons of the extension buttons ("more") of menu bars and toolbars,
// which it reads from their picture files only when they are first drawn.
// Qt reads a picture file through every image format plugin of the system,
// loading each (3 ms with Debian's), and a menu bar makes its extension
// button, icon and all, as it is made, though the button stays hidden while
// the menus fit: that was before the window's first paint.
class DeferredIconStyle final : public QProxyStyle
{
public:
    // Takes `base`, as QProxyStyle does.
    explicit DeferredIconStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Makes the application's style a DeferredIconStyle over the style it has.
void deferExtensionIcons();

} // namespace program
