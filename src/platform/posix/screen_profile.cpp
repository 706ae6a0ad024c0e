/*
 * Reads the colour profile of a window's screen from properties of the X11 root window and reports
 * when one changes. The constructor gets an atom for each screen number, profileFor picks one by
 * the screen's place in Qt's list, and after watch the event filter calls back when one of these
 * properties changes. Without an X11 connection, NoScreenProfiles gives empty profiles and never
 * calls back.
 */
#include "screen_profile.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <xcb/xcb.h>

namespace platform {

namespace {

// Larger is no screen's profile.
constexpr quint32 maxProfileBytes = quint32{4} << 20;
// Screens past the first few share the first one's profile.
constexpr int namedScreens = 8;

// Xcb hands over replies allocated with malloc, which the caller must free.
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPointer<Reply> owned(Reply* reply)
{
    return ReplyPointer<Reply>(reply, &std::free);
}

class X11ScreenProfiles : public ScreenProfiles, public QAbstractNativeEventFilter
{
public:
    explicit X11ScreenProfiles(xcb_connection_t* connection)
        : connection_(connection),
          root_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
    {
        // Asked all at once, answered in one round trip: the window waits
        // for them at its start.
        std::array<xcb_intern_atom_cookie_t, namedScreens> asked{};
        for (int screen = 0; screen < namedScreens; ++screen) {
            const QByteArray name = screen == 0 ? QByteArrayLiteral("_ICC_PROFILE")
                                                : "_ICC_PROFILE_" + QByteArray::number(screen);
            // The 0 has the server create a missing atom, so a profile first set later still has
            // an atom for the event filter to match.
            asked[static_cast<std::size_t>(screen)] = xcb_intern_atom(
                connection_, 0, static_cast<uint16_t>(name.size()), name.constData());
        }
        for (std::size_t screen = 0; screen < asked.size(); ++screen) {
            const auto reply = owned(xcb_intern_atom_reply(connection_, asked[screen], nullptr));
            atoms_[screen] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
    }
    X11ScreenProfiles(const X11ScreenProfiles&) = delete;
    X11ScreenProfiles& operator=(const X11ScreenProfiles&) = delete;
    ~X11ScreenProfiles() override
    {
        if (watching_)
            qGuiApp->removeNativeEventFilter(this);
    }

    QByteArray profileFor(QWindow& window) override
    {
        const qsizetype index = QGuiApplication::screens().indexOf(window.screen());
        // Index 1 reads _ICC_PROFILE_1; index 0, index 8 and up, and the -1 of a screen not in the
        // list read _ICC_PROFILE.
        const xcb_atom_t atom =
            atoms_[static_cast<std::size_t>(index > 0 && index < namedScreens ? index : 0)];
        if (atom == XCB_ATOM_NONE)
            return {};
        const auto reply = owned(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, root_, atom, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             maxProfileBytes / 4),
            nullptr));
        // A missing property has format 0. Bytes left over mean a profile above the 4 MiB asked
        // for (1048576 units of four bytes), which is refused rather than cut short.
        if (!reply || reply->format != 8 || reply->bytes_after != 0)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    void watch(std::function<void()> changed) override
    {
        // A later call only replaces the callback; the event mask and the filter are set up once.
        changed_ = std::move(changed);
        if (watching_)
            return;
        // Beside the events that Qt asks of the root window for itself.
        const auto attributes = owned(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, root_), nullptr));
        // The new mask replaces this connection's old one as a whole, so the bits already set are
        // read first and kept; Qt would otherwise lose its root window events.
        const uint32_t mask =
            (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        // Xcb buffers requests: unflushed, this one could wait until something else is sent.
        xcb_flush(connection_);
        qGuiApp->installNativeEventFilter(this);
        watching_ = true;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only marks an event that a client sent with SendEvent.
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        if (notify->window == root_ && changed_ &&
            std::find(atoms_.begin(), atoms_.end(), notify->atom) != atoms_.end())
            changed_();
        return false; // Qt's too
    }

private:
    // Borrowed from Qt and never disconnected here.
    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::array<xcb_atom_t, namedScreens> atoms_{};
    std::function<void()> changed_;
    bool watching_ = false;
};

class NoScreenProfiles : public ScreenProfiles
{
public:
    QByteArray profileFor(QWindow&) override { return {}; }
    void watch(std::function<void()>) override {}
};

} // namespace

std::unique_ptr<ScreenProfiles> desktopScreenProfiles()
{
    // Wayland and the offscreen platform name no profile that way.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr)
        return std::make_unique<NoScreenProfiles>();
    return std::make_unique<X11ScreenProfiles>(x11->connection());
}

} // namespace platform
