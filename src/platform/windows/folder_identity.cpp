#include "folder_identity.h"

#include "files.h"
#include "windows_files.h"

namespace platform {

namespace {

// The folder itself, opened as a folder is (backup semantics), without
// keeping anyone else from it; links are followed to where they lead; in
// the form that takes a folder deeper than MAX_PATH too. Not open when there
// is no such folder.
windows::UniqueHandle openFolder(const QString& folderPath, BY_HANDLE_FILE_INFORMATION& information)
{
    windows::UniqueHandle folder(
        CreateFileW(windows::systemPath(absoluteFolder(folderPath)).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.isOpen() || !GetFileInformationByHandle(folder.get(), &information) ||
        !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return folder;
}

} // namespace

QString volumeSerial(const QString& folderPath)
{
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!openFolder(folderPath, information).isOpen())
        return {};
    // As the system's own "dir" shows it.
    const DWORD serial = information.dwVolumeSerialNumber;
    return QStringLiteral("%1-%2")
        .arg(serial >> 16, 4, 16, QLatin1Char('0'))
        .arg(serial & 0xFFFF, 4, 16, QLatin1Char('0'))
        .toUpper();
}

QString folderIdentity(const QString& folderPath)
{
    BY_HANDLE_FILE_INFORMATION information = {};
    const windows::UniqueHandle folder = openFolder(folderPath, information);
    if (!folder.isOpen())
        return {};
    const auto finalPath = [&folder](DWORD flags) {
        return windows::pathFromSystem([&folder, flags](DWORD size, wchar_t* buffer) {
            return GetFinalPathNameByHandleW(folder.get(), buffer, size, flags);
        });
    };
    // The normalized path names every folder in its stored long form. A
    // network share may refuse it for a folder on the way that the user may
    // not read: the path as opened then, which still names the share, not
    // the drive it is mapped to.
    std::optional<QString> path = finalPath(FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (!path)
        path = finalPath(FILE_NAME_OPENED | VOLUME_NAME_DOS);
    if (!path)
        return {};
    QString identity = windows::usualPath(*path);
    // A drive's root keeps its separator; no other folder ends in one.
    if (identity.size() > 3 && identity.endsWith(QLatin1Char('\\')))
        identity.chop(1);
    // Windows compares names ignoring case: so does the key.
    return identity.toCaseFolded();
}

} // namespace platform
