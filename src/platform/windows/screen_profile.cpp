/*
 * Reads the colour profile file of the monitor that shows a window, and calls back when Windows
 * announces a change of display or system settings. Each request looks the profile up afresh, so
 * the callback carries no data and its receiver has to ask again. Where no profile is found, the
 * result is empty.
 */
#include "screen_profile.h"

#include <QAbstractNativeEventFilter>
#include <QFile>
#include <QGuiApplication>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>
#include <windows.h>

namespace platform {

namespace {

// Larger is no screen's profile.
constexpr qint64 maxProfileBytes = qint64{4} << 20;

struct DcDeleter
{
    void operator()(HDC dc) const { DeleteDC(dc); }
};

// The profile that Windows gives the monitor showing the window: GetICMProfileW on a device
// context of that monitor gives its file's name.
QByteArray monitorProfile(HWND window)
{
    MONITORINFOEXW monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return {};
    const std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter> dc(
        CreateDCW(monitor.szDevice, monitor.szDevice, nullptr, nullptr));
    if (!dc)
        return {};
    DWORD length = 0;
    // With no buffer this call only reports the length needed, terminating null included; the
    // length, not the return value, tells whether there is a name.
    GetICMProfileW(dc.get(), &length, nullptr);
    if (length == 0)
        return {};
    std::wstring name(length, L'\0');
    if (!GetICMProfileW(dc.get(), &length, name.data()))
        return {};
    // Through c_str(), so that the terminating null counted in the length stays out of the file
    // name.
    QFile file(QString::fromWCharArray(name.c_str()));
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxProfileBytes)
        return {};
    return file.readAll();
}

class WindowsScreenProfiles : public ScreenProfiles, public QAbstractNativeEventFilter
{
public:
    WindowsScreenProfiles() = default;
    WindowsScreenProfiles(const WindowsScreenProfiles&) = delete;
    WindowsScreenProfiles& operator=(const WindowsScreenProfiles&) = delete;
    ~WindowsScreenProfiles() override
    {
        // The application may be gone before this object; there is no filter to remove then.
        if (watching_ && qGuiApp != nullptr)
            qGuiApp->removeNativeEventFilter(this);
    }

    QByteArray profileFor(QWindow& window) override
    {
        return monitorProfile(reinterpret_cast<HWND>(window.winId()));
    }

    void watch(std::function<void()> changed) override
    {
        changed_ = std::move(changed);
        // A later call replaces the callback but installs no second filter. Without an application
        // nothing is installed, and a later call can still do it.
        if (!watching_ && qGuiApp != nullptr) {
            qGuiApp->installNativeEventFilter(this);
            watching_ = true;
        }
    }

    // A profile chosen in the system's colour settings comes with a change of the display's
    // settings.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "windows_generic_MSG" || !changed_)
            return false;
        const UINT kind = static_cast<const MSG*>(message)->message;
        if (kind == WM_DISPLAYCHANGE || kind == WM_SETTINGCHANGE)
            changed_();
        // False lets the message go on to Qt and the window, also after the callback ran.
        return false;
    }

private:
    std::function<void()> changed_;
    bool watching_ = false;
};

} // namespace

std::unique_ptr<ScreenProfiles> desktopScreenProfiles()
{
    return std::make_unique<WindowsScreenProfiles>();
}

} // namespace platform
