#pragma once

namespace platform {

// Tells the installer and the uninstaller that the program runs, for as long
// as it lives, so that they do not replace or remove it under a running
// program. On Windows a named mutex in the user's session
// ("Local\Miramido-running") that the system lets go with the process; the
// installer opens it by that name. Nothing elsewhere.
class RunningMark
{
public:
    RunningMark();
    ~RunningMark();
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
#ifdef _WIN32
    void* handle_ = nullptr; // the mutex
#endif
};

} // namespace platform
