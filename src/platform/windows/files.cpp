#include "files.h"

#include "folder_identity.h"
#include "native.h"
#include "native_names.h"
#include "windows_files.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <io.h>
#include <vector>

namespace platform {

using windows::fail;
using windows::pathFromSystem;
using windows::wide;

const QChar separator = QLatin1Char('\\');

namespace windows {

std::string errorText(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = length > 0 ? QString::fromWCharArray(buffer, static_cast<qsizetype>(length))
                              : QStringLiteral("error %1").arg(error);
    LocalFree(buffer);
    return text.trimmed().toStdString();
}

void fail(const std::string& what, DWORD error)
{
    throw FileError(what + ": " + errorText(error));
}

std::wstring systemPath(const QString& path)
{
    const auto isSeparator = [](QChar ch) { return ch == u'\\' || ch == u'/'; };
    const bool onDrive =
        path.size() >= 3 && path[0].isLetter() && path[1] == u':' && isSeparator(path[2]);
    const bool onServer = path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]);
    const bool alreadyWhole =
        path.startsWith(QLatin1String("\\\\?\\")) || path.startsWith(QLatin1String("\\\\.\\"));
    if ((!onDrive && !onServer) || alreadyWhole)
        return path.toStdWString();
    // The steps are taken as the system takes them, in the text alone; but
    // each name stays whole. The system's own normalization (GetFullPathNameW)
    // would also cut the dots and blanks that end a name and take "CON" or
    // "nul.jpg" anywhere for a device: a folder "photos." or a photo
    // "nul.jpg" that another system wrote would be another folder, or none.
    const QStringList parts = QString(path).replace(u'/', u'\\').split(u'\\');
    // "C:" then its names; "", "", server, share then theirs.
    const qsizetype rootParts = onDrive ? 1 : 4;
    QStringList kept = parts.mid(0, rootParts);
    for (qsizetype i = rootParts; i < parts.size(); ++i) {
        if (parts[i].isEmpty() || parts[i] == QLatin1String("."))
            continue;
        if (parts[i] == QLatin1String("..")) {
            if (kept.size() > rootParts)
                kept.removeLast();
            continue;
        }
        kept.append(parts[i]);
    }
    QString full = kept.join(u'\\');
    if (kept.size() == rootParts || isSeparator(path.back()))
        full += u'\\';
    if (onServer)
        return L"\\\\?\\UNC\\" + full.mid(2).toStdWString();
    return L"\\\\?\\" + full.toStdWString();
}

QString usualPath(const QString& path)
{
    const QString uncPrefix = QStringLiteral("\\\\?\\UNC\\");
    const QString devicePrefix = QStringLiteral("\\\\?\\");
    if (path.startsWith(uncPrefix, Qt::CaseInsensitive))
        return QStringLiteral("\\\\") + path.mid(uncPrefix.size());
    if (path.startsWith(devicePrefix))
        return path.mid(devicePrefix.size());
    return path;
}

bool heldForAMoment(DWORD error, AccessDenied denied)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           (denied == AccessDenied::MeansHeld && error == ERROR_ACCESS_DENIED);
}

UniqueHandle openRetrying(const QString& path, DWORD access, DWORD sharing, DWORD disposition,
                          DWORD flags, const HeldWait& wait)
{
    const std::wstring name = systemPath(path);
    UniqueHandle file;
    retryWhileHeld(
        [&] {
            file.reset(
                CreateFileW(name.c_str(), access, sharing, nullptr, disposition, flags, nullptr));
            return file.isOpen();
        },
        AccessDenied::Fails, wait);
    return file;
}

StoredTimes storedTimesOf(HANDLE file)
{
    // "FAT", "FAT32" and "exFAT" keep local time; NTFS, ReFS and network
    // file systems keep UTC.
    std::array<wchar_t, MAX_PATH + 1> system = {};
    if (!GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, nullptr, system.data(),
                                       static_cast<DWORD>(system.size())))
        return StoredTimes::Universal;
    const QString name = QString::fromWCharArray(system.data());
    return name.startsWith(QLatin1String("FAT"), Qt::CaseInsensitive) ||
                   name.compare(QLatin1String("exFAT"), Qt::CaseInsensitive) == 0
               ? StoredTimes::Local
               : StoredTimes::Universal;
}

bool spelledOnDisk(const QString& path)
{
    WIN32_FIND_DATAW found = {};
    const ListingHandle listing(FindFirstFileExW(systemPath(path).c_str(), FindExInfoBasic, &found,
                                                 FindExSearchNameMatch, nullptr, 0));
    const qsizetype lastPart = std::max(path.lastIndexOf(separator), path.lastIndexOf(u'/')) + 1;
    return listing.isOpen() && QString::fromWCharArray(found.cFileName) == path.mid(lastPart);
}

} // namespace windows

namespace {

// What a listing or a path names, opened to be examined, a link followed to
// the file it leads to. Closed for a link that leads nowhere.
windows::UniqueHandle openFollowed(const QString& name)
{
    return windows::UniqueHandle(
        CreateFileW(windows::systemPath(name).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::optional<BY_HANDLE_FILE_INFORMATION> informationOf(const windows::UniqueHandle& file)
{
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!file.isOpen() || !GetFileInformationByHandle(file.get(), &information))
        return std::nullopt;
    return information;
}

bool isFolder(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A listed photo from what the listing or its opened file tells of it
// (WIN32_FIND_DATAW, BY_HANDLE_FILE_INFORMATION), with its file system's
// kind of stored times.
template <typename Information>
ListedFile listedFile(const QString& name, const Information& information,
                      windows::StoredTimes stored)
{
    return {name,
            {windows::oleDateFromFileTime(information.ftLastWriteTime, stored),
             static_cast<std::int64_t>(
                 ULARGE_INTEGER{{information.nFileSizeLow, information.nFileSizeHigh}}.QuadPart)}};
}

// A name that matches "*.jpg" by its long form. The pattern also matches the
// short 8.3 name that the file system may keep beside it, so "photo.jpg2",
// whose short name is "PHOTO~1.JPG", would be listed too.
bool endsWithJpg(const QString& name)
{
    return name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
}

} // namespace

std::vector<ListedFile> listJpegFiles(const QString& folder)
{
    const std::string shown = folder.toStdString();
    std::vector<ListedFile> files;
    WIN32_FIND_DATAW found = {};
    const windows::ListingHandle listing(FindFirstFileExW(
        windows::systemPath(pathInFolder(folder, QStringLiteral("*.jpg"))).c_str(), FindExInfoBasic,
        &found, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!listing.isOpen()) {
        // No match in a folder that is there is an empty listing; anything
        // else (no such folder, no access, a lost connection) is a failure.
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(windows::systemPath(folder).c_str());
        if (error == ERROR_FILE_NOT_FOUND && attributes != INVALID_FILE_ATTRIBUTES &&
            isFolder(attributes))
            return files;
        fail("cannot list " + shown, error);
    }
    // The listing carries each file's time and size, so no file is opened
    // but a link: whether the times are local (a FAT card) is the folder's
    // file system's.
    const windows::StoredTimes stored = windows::storedTimesOf(openFollowed(folder).get());
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (!endsWithJpg(name) || isFolder(found.dwFileAttributes))
            continue;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            files.push_back(listedFile(name, found, stored));
            continue;
        }
        // A link counts when it leads to a file, which may be on another
        // file system.
        const windows::UniqueHandle target = openFollowed(pathInFolder(folder, name));
        const auto information = informationOf(target);
        if (!information || isFolder(information->dwFileAttributes))
            continue;
        files.push_back(listedFile(name, *information, windows::storedTimesOf(target.get())));
    } while (FindNextFileW(listing.get(), &found));
    // The listing ends with ERROR_NO_MORE_FILES; any other error cut it short.
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES)
        fail("cannot list " + shown, error);
    return files;
}

std::optional<QString> storedFolderName(const QString& folderPath)
{
    // The listing of the path itself gives its last part as the folder
    // stores it: the long name of a short 8.3 name, in its stored letter
    // case. A wildcard would list another folder.
    if (folderPath.isEmpty() || folderPath.contains(u'*') || folderPath.contains(u'?'))
        return std::nullopt;
    WIN32_FIND_DATAW found = {};
    const windows::ListingHandle listing(
        FindFirstFileExW(windows::systemPath(folderPath).c_str(), FindExInfoBasic, &found,
                         FindExSearchLimitToDirectories, nullptr, 0));
    if (!listing.isOpen() || !isFolder(found.dwFileAttributes))
        return std::nullopt;
    return QString::fromWCharArray(found.cFileName);
}

QString currentDirectory()
{
    return pathFromSystem(
               [](DWORD size, wchar_t* buffer) { return GetCurrentDirectoryW(size, buffer); })
        .value_or(QString());
}

QString absoluteFolder(const QString& folder)
{
    // A bare drive names its current folder to the system; the program
    // means its root.
    const bool bareDrive = folder.size() == 2 && folder[1] == u':' && folder[0].isLetter();
    const QString named = bareDrive ? folder + separator : folder;
    // Every name is kept whole, as the system's calls get it: a relative
    // one goes below the current directory. (One that names a drive or its
    // root alone, "C:photos" or "\\photos", the system completes.)
    const bool relative = !named.isEmpty() && named[0] != u'\\' && named[0] != u'/' &&
                          !(named.size() >= 2 && named[1] == u':');
    const QString here = relative ? currentDirectory() : QString();
    const QString absolute = here.isEmpty()         ? named
                             : here.endsWith(u'\\') ? here + named
                                                    : here + u'\\' + named;
    if (const std::wstring whole = windows::systemPath(absolute); whole.starts_with(L"\\\\?\\"))
        return windows::usualPath(QString::fromStdWString(whole));
    return pathFromSystem([&named](DWORD size, wchar_t* buffer) {
               return GetFullPathNameW(wide(named), size, buffer, nullptr);
           })
        .value_or(named);
}

void renameNoReplace(const QString& folder, const QString& fromName, const QString& toName)
{
    if (fromName == toName)
        return;
    const QString to = pathInFolder(folder, toName);
    const std::wstring from = windows::systemPath(pathInFolder(folder, fromName));
    const std::wstring target = windows::systemPath(to);
    const std::string shown = fromName.toStdString();
    // Another program that holds the file for a moment (a thumbnail, a virus
    // scan) is waited for.
    const auto move = [](const std::wstring& a, const std::wstring& b) {
        return windows::retryWhileHeld([&] { return MoveFileExW(a.c_str(), b.c_str(), 0) != 0; },
                                       windows::AccessDenied::MeansHeld);
    };
    // Only a photo file is renamed, never what took its place since the scan.
    const DWORD attributes = GetFileAttributesW(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        fail("cannot rename " + shown, GetLastError());
    if (isFolder(attributes))
        fail("not a file: " + shown, ERROR_DIRECTORY);
    // Without MOVEFILE_REPLACE_EXISTING the move never replaces a file. A
    // change of letter case alone is a plain rename on NTFS.
    if (!move(from, target))
        fail("cannot rename " + shown, GetLastError());
    if (windows::spelledOnDisk(to))
        return;

    // Some file systems (wine's, some network shares) take a change of letter
    // case alone for no change at all: through a free temporary name then.
    // Should the new name be taken meanwhile, the old name returns.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring temporary = windows::systemPath(pathInFolder(
            folder,
            QStringLiteral(".miramido-rename-%1-%2").arg(GetCurrentProcessId()).arg(attempt)));
        if (!move(from, temporary)) {
            const DWORD error = GetLastError();
            if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
                continue;
            fail("cannot rename " + shown, error);
        }
        if (move(temporary, target))
            return;
        const DWORD error = GetLastError();
        move(temporary, from);
        fail("cannot rename " + shown, error);
    }
    fail("cannot rename " + shown, ERROR_ALREADY_EXISTS);
}

std::filesystem::path programFolder()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::filesystem::current_path();
        if (length < buffer.size())
            return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<FileStamp> openPhoto(const QString& path, QFile& file)
{
    // Shared for deletion, so that a rename or a removal of the photo goes
    // through while it is read, as on other systems. Qt reads through this
    // very handle: the file stamped is the file read, whatever takes its
    // name meanwhile.
    windows::UniqueHandle held(CreateFileW(windows::systemPath(path).c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held.isOpen())
        return std::nullopt;
    const auto stamp = windows::stampOf(held.get());
    // A device name ("CON.jpg" is the console) is no photo.
    if (!stamp || GetFileType(held.get()) != FILE_TYPE_DISK || stamp->size <= 0)
        return stamp;
    const int descriptor =
        _open_osfhandle(reinterpret_cast<intptr_t>(held.get()), _O_RDONLY | _O_BINARY);
    if (descriptor < 0)
        return stamp; // left closed: no picture then
    held.release();   // the descriptor closes it from here
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        _close(descriptor);
    return stamp;
}

QString dialogNamePattern(const QString& filter)
{
    return filter;
}

bool isTemporaryFolder(const QString& folder)
{
    const auto temporary =
        pathFromSystem([](DWORD size, wchar_t* buffer) { return GetTempPathW(size, buffer); });
    if (!temporary)
        return false;
    // Compared as the system reaches each: the temporary folder is often
    // named by its short 8.3 form.
    const QString identity = folderIdentity(folder);
    const QString temporaryIdentity = folderIdentity(*temporary);
    if (identity.isEmpty() || temporaryIdentity.isEmpty())
        return false;
    return identity == temporaryIdentity ||
           identity.startsWith(temporaryIdentity.endsWith(separator)
                                   ? temporaryIdentity
                                   : temporaryIdentity + separator);
}

bool leaveStartFolder()
{
    // The user's profile folder, else the Windows folder: both on the
    // system's disk.
    const auto profile = pathFromSystem([](DWORD size, wchar_t* buffer) {
        return GetEnvironmentVariableW(L"USERPROFILE", buffer, size);
    });
    if (profile && !profile->isEmpty() && SetCurrentDirectoryW(wide(*profile)))
        return true;
    const auto system = pathFromSystem(
        [](DWORD size, wchar_t* buffer) { return GetSystemWindowsDirectoryW(buffer, size); });
    return system && SetCurrentDirectoryW(wide(*system));
}

} // namespace platform
