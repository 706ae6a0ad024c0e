#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace platform {

// Waits on `changed` until `ready()` holds; false, without waiting further,
// once `stop` is requested.
//
// The stop is looked at every few milliseconds rather than waited on: a wait
// on a stop token registers a callback whose removal can hang with
// mingw-w64's GCC 12 library (its semaphore misses the wake-up). For the
// same reason the program's threads end on a flag of their own, never by
// waiting on their stop token.
template <class Ready>
bool waitUnlessStopped(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                       const std::stop_token& stop, Ready ready)
{
    while (!ready()) {
        if (stop.stop_requested())
            return false;
        changed.wait_for(lock, std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace platform
