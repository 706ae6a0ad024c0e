#include "desktop.h"

#include "windows_files.h"

#include <shellapi.h>

namespace platform {

void openWithDesktop(const QString& absolutePath)
{
    if (GetFileAttributesW(windows::wide(absolutePath)) == INVALID_FILE_ATTRIBUTES)
        return;
    // Owned by the desktop, not by the program's window; the directory is an
    // empty text, not a null pointer.
    ShellExecuteW(GetDesktopWindow(), L"open", windows::wide(absolutePath), nullptr, L"", SW_SHOW);
}

void allowToComeForward(qint64 processId)
{
    AllowSetForegroundWindow(static_cast<DWORD>(processId));
}

} // namespace platform
