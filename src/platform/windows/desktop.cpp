/*
 * Opens files through the Windows shell, and lets another process take the foreground. A path too
 * long for the shell is first exchanged for its short form.
 */
#include "desktop.h"

#include "windows_files.h"

#include <shellapi.h>

namespace platform {

std::optional<QString> windows::desktopPath(const QString& absolutePath)
{
    // MAX_PATH (260) counts the terminating null, so 259 units still pass unchanged.
    if (absolutePath.size() < MAX_PATH)
        return absolutePath;
    const std::wstring whole = systemPath(absolutePath);
    const auto shortForm = pathFromSystem([&whole](DWORD size, wchar_t* buffer) {
        return GetShortPathNameW(whole.c_str(), buffer, size);
    });
    if (!shortForm)
        return std::nullopt;
    const QString path = usualPath(*shortForm);
    if (path.size() >= MAX_PATH)
        return std::nullopt;
    return path;
}

bool openWithDesktop(const QString& absolutePath)
{
    // A path whose attributes cannot be read ends here with true; false is kept for a path with no
    // form short enough.
    if (GetFileAttributesW(windows::systemPath(absolutePath).c_str()) == INVALID_FILE_ATTRIBUTES)
        return true;
    const std::optional<QString> path = windows::desktopPath(absolutePath);
    if (!path)
        return false;
    // Owned by the desktop, not by the program's window; the directory is an
    // empty text, not a null pointer.
    ShellExecuteW(GetDesktopWindow(), L"open", windows::wide(*path), nullptr, L"", SW_SHOW);
    return true;
}

void allowToComeForward(qint64 processId)
{
    AllowSetForegroundWindow(static_cast<DWORD>(processId));
}

} // namespace platform
