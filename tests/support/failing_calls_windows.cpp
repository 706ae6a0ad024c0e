#include "failing_calls_state.h"

#include <windows.h>

// The program's entries in its import table: every call of these functions
// in the test program goes through them.
extern "C" {
extern decltype(&FindNextFileW) __imp_FindNextFileW;
extern decltype(&FlushFileBuffers) __imp_FlushFileBuffers;
}

namespace {

decltype(&FindNextFileW) realFindNextFileW = nullptr;
decltype(&FlushFileBuffers) realFlushFileBuffers = nullptr;

BOOL WINAPI failingFindNextFileW(HANDLE listing, LPWIN32_FIND_DATAW found)
{
    if (failsNow(SystemCall::NextListingEntry)) {
        SetLastError(ERROR_NETNAME_DELETED);
        return FALSE;
    }
    return realFindNextFileW(listing, found);
}

BOOL WINAPI failingFlushFileBuffers(HANDLE file)
{
    if (failsNow(SystemCall::FlushToDisk)) {
        SetLastError(ERROR_IO_DEVICE);
        return FALSE;
    }
    return realFlushFileBuffers(file);
}

// Writes the import table's entry, which the loader may have left read-only.
template <typename Function> void setEntry(Function& entry, Function function)
{
    DWORD protection = 0;
    VirtualProtect(&entry, sizeof entry, PAGE_READWRITE, &protection);
    entry = function;
    VirtualProtect(&entry, sizeof entry, protection, &protection);
}

} // namespace

FailingCall::FailingCall(SystemCall call, int passing, int failing) : call_(call)
{
    arm(call, passing, failing);
    if (call == SystemCall::RenameOver || call == SystemCall::WriteToFile)
        return; // made inside Qt's library, out of this program's reach
    if (call == SystemCall::NextListingEntry) {
        realFindNextFileW = __imp_FindNextFileW;
        setEntry(__imp_FindNextFileW, &failingFindNextFileW);
    } else {
        realFlushFileBuffers = __imp_FlushFileBuffers;
        setEntry(__imp_FlushFileBuffers, &failingFlushFileBuffers);
    }
}

FailingCall::~FailingCall()
{
    if (call_ == SystemCall::NextListingEntry)
        setEntry(__imp_FindNextFileW, realFindNextFileW);
    else if (call_ == SystemCall::FlushToDisk)
        setEntry(__imp_FlushFileBuffers, realFlushFileBuffers);
    disarm(call_);
}
