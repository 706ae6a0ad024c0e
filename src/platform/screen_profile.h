#pragma once

#include <QByteArray>
#include <functional>
#include <memory>

class QWindow;

namespace platform {

// The colour profile that the desktop names for a screen, as colour-managed
// browsers take it: on X11 the root window's _ICC_PROFILE property (the
// "ICC Profiles in X" convention; _ICC_PROFILE_n for the n-th screen), on
// Windows the profile of the monitor that shows the window.
class ScreenProfiles
{
public:
    virtual ~ScreenProfiles() = default;
    // ICC bytes; none where the desktop names none, and the screen is taken
    // for sRGB.
    virtual QByteArray profileFor(QWindow& window) = 0;
    // `changed` is called on the window's thread when the desktop may name
    // another profile. A move to another screen is the window's to see.
    virtual void watch(std::function<void()> changed) = 0;
};

// The desktop's; one that names none where the desktop has no such thing.
std::unique_ptr<ScreenProfiles> desktopScreenProfiles();

} // namespace platform
