#include "end_requests.h"

namespace platform {

// "Shutting Down" (Microsoft's System Shutdown documentation): a logoff or a
// shutdown reaches a window program as WM_QUERYENDSESSION and WM_ENDSESSION,
// never as a console control event; Qt emits commitDataRequest for the first.
struct EndRequests::Watch
{
};

EndRequests::EndRequests(std::function<void()>) {}
EndRequests::~EndRequests() = default;

} // namespace platform
