#pragma once

#include <functional>
#include <memory>

namespace platform {

// The system's polite requests that the program end, other than closing its
// window: on Linux the signals of a logout, a closed terminal, Ctrl+C and a
// plain `kill` (SIGTERM, SIGHUP, SIGINT). Each is taken in on the thread of
// the event loop, where `beforeEnd` runs; the process then ends as the signal
// ends it without a handler, so whoever sent it sees it end that way. A
// signal that was ignored when the program started (`nohup`) stays ignored.
//
// A Windows window program gets no such signal: the system asks it through
// its window's messages, WM_CLOSE and at a logoff or shutdown
// WM_QUERYENDSESSION, which Qt turns into a close and commitDataRequest.
// Nothing is taken in here.
class EndRequests
{
public:
    explicit EndRequests(std::function<void()> beforeEnd);
    ~EndRequests();
    EndRequests(const EndRequests&) = delete;
    EndRequests& operator=(const EndRequests&) = delete;

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

} // namespace platform
