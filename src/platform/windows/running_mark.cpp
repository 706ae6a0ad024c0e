/*
 * Keeps a named mutex open, without owning it, for as long as the object lives.
 */
#include "running_mark.h"

#include <windows.h>

namespace platform {

RunningMark::RunningMark() : handle_(CreateMutexW(nullptr, FALSE, L"Local\\Miramido-running")) {}

RunningMark::~RunningMark()
{
    if (handle_ != nullptr)
        CloseHandle(handle_);
}

} // namespace platform
