/*
 * Replaces the application's style with a proxy that hands out placeholder icons for the two
 * toolbar extension buttons. Such an icon holds only the base style and the icon's number; the
 * first call that needs the picture, be it painting, measuring or a null test, fetches the real
 * icon from the base style and keeps it. Other standard icons pass straight through the proxy.
 */
#include "app/deferred_icon_style.h"

#include <QApplication>
#include <QIconEngine>
#include <QPointer>
#include <QStyleFactory>
#include <optional>

namespace program {

namespace {

// A standard icon of `style`, asked for when it is first drawn or measured.
class DeferredIconEngine final : public QIconEngine
{
public:
    DeferredIconEngine(QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which)
    {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }

    // Asking this also loads the picture, since only the real icon can tell.
    bool isNull() override { return icon().isNull(); }

    QString key() const override { return QStringLiteral("DeferredIconEngine"); }

    // QIcon owns the copy it asks for.
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon& icon()
    {
        // An empty optional means not asked yet, so a null icon is kept too and not asked for
        // again.
        if (!icon_)
            icon_ = style_ ? style_->standardIcon(which_) : QIcon();
        return *icon_;
    }

    // Turns null when the style is destroyed, as an icon may outlive it; an icon not yet loaded
    // then stays null.
    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    std::optional<QIcon> icon_;
};

} // namespace

DeferredIconStyle::DeferredIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon DeferredIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                      const QWidget* widget) const
{
    // The engine gets the base style, not this proxy, which would answer with another deferred
    // icon without end. The option and widget are not passed on.
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
        return QIcon(new DeferredIconEngine(baseStyle(), icon));
    return QProxyStyle::standardIcon(icon, option, widget);
}

void deferExtensionIcons()
{
    // A style of the same name: the proxy owns its base, the application the
    // style it has.
    if (QStyle* base = QStyleFactory::create(QApplication::style()->name()))
        QApplication::setStyle(new DeferredIconStyle(base));
}

} // namespace program
