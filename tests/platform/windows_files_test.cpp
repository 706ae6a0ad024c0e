// What Windows alone asks of the file calls: folders deeper than MAX_PATH on
// a system without the LongPathsEnabled setting, files that another program
// (Explorer's thumbnails, a virus scanner) holds open for a moment, and the
// times of cards that keep local time.

#include "album/album.h"
#include "album/folder_claim.h"
#include "album/journal.h"
#include "platform/date_text.h"
#include "platform/export_folder.h"
#include "platform/files.h"
#include "platform/folder_identity.h"
#include "platform/windows/windows_files.h"
#include "support/system.h"
#include "support/test_folder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace {

// A path in the form that every call takes at any length, for the test's
// own work.
std::wstring whole(const QString& path)
{
    return L"\\\\?\\" + path.toStdWString();
}

// A folder below `base` whose path is more than `length` characters long.
QString deepFolder(const QString& base, qsizetype length)
{
    QString path = base;
    for (int level = 0; path.size() <= length; ++level) {
        path += QStringLiteral("\\%1-").arg(level) + QString(40, u'd');
        if (!CreateDirectoryW(whole(path).c_str(), nullptr))
            throw std::runtime_error("cannot make a deep folder");
    }
    return path;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    const HANDLE file = CreateFileW(whole(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path.toStdString();
    DWORD written = 0;
    const bool done = WriteFile(file, bytes.constData(), static_cast<DWORD>(bytes.size()), &written,
                                nullptr) != 0;
    CloseHandle(file);
    ASSERT_TRUE(done && written == static_cast<DWORD>(bytes.size()));
}

std::optional<QByteArray> readFile(const QString& path)
{
    const HANDLE file = CreateFileW(whole(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    QByteArray bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, static_cast<qsizetype>(got));
    CloseHandle(file);
    return bytes;
}

// The names of the folder `folder`, as the system spells them.
QStringList namesIn(const QString& folder)
{
    QStringList names;
    WIN32_FIND_DATAW found = {};
    const HANDLE listing = FindFirstFileW(whole(folder + QStringLiteral("\\*")).c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE)
        return names;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    } while (FindNextFileW(listing, &found));
    FindClose(listing);
    names.sort();
    return names;
}

TEST(LongPaths, ScanExportAndRenameWorkInAFolder300CharactersDeep)
{
    TestFolder folder;
    const QString deep = deepFolder(folder.qpath(), 300);
    ASSERT_GT(deep.size(), 300);
    const QByteArray photo = folder.read(nameOf(folder.writeJpeg("sample.jpg")));
    writeFile(deep + QStringLiteral("\\DSC00001.JPG"), photo);
    writeFile(deep + QStringLiteral("\\DSC00002.JPG"), photo + "2");

    const std::vector<platform::ListedFile> listed = platform::listJpegFiles(deep);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, QStringLiteral("DSC00001.JPG"));
    EXPECT_EQ(listed[1].name, QStringLiteral("DSC00002.JPG"));
    EXPECT_EQ(listed[1].file.size, photo.size() + 1);
    EXPECT_EQ(platform::storedFolderName(deep), deep.mid(deep.lastIndexOf(u'\\') + 1));
    QFile read;
    EXPECT_TRUE(platform::openPhoto(deep + QStringLiteral("\\DSC00001.JPG"), read));
    EXPECT_EQ(read.readAll(), photo);
    read.close();

    const QString showcase = deep + QStringLiteral("\\showcase");
    {
        platform::ExportFolder exported(showcase);
        exported.copyIn(deep + QStringLiteral("\\DSC00001.JPG"), QStringLiteral("DSC00001.JPG"));
        exported.copyIn(deep + QStringLiteral("\\DSC00002.JPG"), QStringLiteral("DSC00002.JPG"));
        exported.nameCopies();
        platform::AnsiTextWriter page = exported.createTextFile(QStringLiteral("index.html"));
        page.writeLine(QStringLiteral("<html>"));
        page.close();
    }
    EXPECT_EQ(namesIn(showcase),
              (QStringList{QStringLiteral("DSC00001.JPG"), QStringLiteral("DSC00002.JPG"),
                           QStringLiteral("index.html")}));
    EXPECT_EQ(readFile(showcase + QStringLiteral("\\DSC00002.JPG")), photo + "2");
    EXPECT_EQ(readFile(showcase + QStringLiteral("\\index.html")), QByteArray("<html>\r\n"));

    for (const platform::ListedFile& file : listed)
        platform::renameNoReplace(deep, file.name, file.name.toLower());
    EXPECT_EQ(namesIn(deep),
              (QStringList{QStringLiteral("dsc00001.jpg"), QStringLiteral("dsc00002.jpg"),
                           QStringLiteral("showcase")}));
    EXPECT_EQ(readFile(deep + QStringLiteral("\\dsc00002.jpg")), photo + "2");
}

// Names that the usual form of a path would change, as other systems write
// them to cards and shares: a folder whose name ends in a dot or a blank
// (the usual form cuts them, naming the folder beside it), a photo named as
// a device (the usual form names the device). Each is reached by its own
// name: scanned, shown, copied, renamed, and known apart from its twin.
struct WholeNameCase
{
    const char* what;
    const char* folder;
    const char* photo;
    const char* twin; // the folder the usual form would name instead, if any
};

void PrintTo(const WholeNameCase& c, std::ostream* os)
{
    *os << c.what;
}

class WholeName : public ::testing::TestWithParam<WholeNameCase>
{
};

// Removes `path`, a folder with what it holds, by its whole name: the test
// folder's own removal goes by the usual form.
void removeWhole(const QString& path)
{
    WIN32_FIND_DATAW found = {};
    const HANDLE listing = FindFirstFileW(whole(path + QStringLiteral("\\*")).c_str(), &found);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            const QString name = QString::fromWCharArray(found.cFileName);
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            const QString inside = path + u'\\' + name;
            SetFileAttributesW(whole(inside).c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                removeWhole(inside);
            else
                DeleteFileW(whole(inside).c_str());
        } while (FindNextFileW(listing, &found));
        FindClose(listing);
    }
    RemoveDirectoryW(whole(path).c_str());
}

// The final path the system gives for the folder `path`.
QString finalPath(const QString& path)
{
    const HANDLE folder = CreateFileW(whole(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return {};
    std::wstring buffer(32768, L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(folder, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    CloseHandle(folder);
    return QString::fromWCharArray(buffer.data(), static_cast<qsizetype>(length));
}

struct RemovedWhole
{
    QString path;
    ~RemovedWhole() { removeWhole(path); }
};

TEST_P(WholeName, IsReachedByItself)
{
    const WholeNameCase& c = GetParam();
    TestFolder base;
    const QByteArray photo = base.read(nameOf(base.writeJpeg("sample.jpg")));
    const QString folder = base.qpath() + u'\\' + QString::fromUtf8(c.folder);
    ASSERT_TRUE(CreateDirectoryW(whole(folder).c_str(), nullptr));
    const RemovedWhole removed{folder};
    const QString twin = c.twin ? base.qpath() + u'\\' + QString::fromUtf8(c.twin) : QString();
    if (c.twin) {
        ASSERT_TRUE(CreateDirectoryW(whole(twin).c_str(), nullptr));
        writeFile(twin + QStringLiteral("\\OTHER.JPG"), "another folder's");
    }
    const QString name = QString::fromUtf8(c.photo);
    writeFile(folder + u'\\' + name, photo);

    const std::vector<platform::ListedFile> listed = platform::listJpegFiles(folder);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, name);
    // Named from the folder above, too.
    base.enter();
    EXPECT_EQ(platform::absoluteFolder(QString::fromUtf8(c.folder)), folder);
    QFile read;
    EXPECT_TRUE(platform::openPhoto(folder + u'\\' + name, read));
    EXPECT_EQ(read.readAll(), photo);
    read.close();
    const QString showcase = folder + QStringLiteral("\\showcase");
    {
        platform::ExportFolder exported(showcase);
        exported.copyIn(folder + u'\\' + name, name);
        exported.nameCopies();
    }
    EXPECT_EQ(readFile(showcase + u'\\' + name), photo);
    platform::renameNoReplace(folder, name, name.toLower());
    EXPECT_EQ(namesIn(folder), (QStringList{name.toLower(), QStringLiteral("showcase")}));
    if (c.twin) {
        EXPECT_EQ(namesIn(twin), QStringList{QStringLiteral("OTHER.JPG")});
        // Windows gives a folder's final path by its stored name, the dot or
        // blank at its end included (GetFinalPathNameByHandleW); wine gives
        // the usual form's, and only there do the two folders' keys meet.
        if (finalPath(folder).endsWith(QString::fromUtf8(c.folder))) {
            EXPECT_NE(platform::folderIdentity(folder), platform::folderIdentity(twin));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, WholeName,
    ::testing::Values(WholeNameCase{"folder_ending_in_a_dot", "photos.", "A.JPG", "photos"},
                      WholeNameCase{"folder_ending_in_a_blank", "card ", "A.JPG", "card"},
                      WholeNameCase{"photo_named_nul", "nul", "NUL.JPG", nullptr},
                      WholeNameCase{"photo_named_con", "con", "CON.JPG", nullptr}),
    [](const auto& info) { return std::string(info.param.what); });

// A copy byte for byte gets the photo's attributes from the system: hidden or
// system ones would hide it in Explorer.
TEST(ExportFolderAttributes, ACopyIsAnOrdinaryFile)
{
    TestFolder folder;
    const QString photo = folder.qpath() + QStringLiteral("\\kept.jpg");
    writeFile(photo, "not looked into");
    ASSERT_TRUE(
        SetFileAttributesW(whole(photo).c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY));
    const QString showcase = folder.qpath() + QStringLiteral("\\showcase");
    {
        platform::ExportFolder exported(showcase);
        exported.copyIn(photo, QStringLiteral("kept.jpg"));
        exported.nameCopies();
    }
    const DWORD attributes =
        GetFileAttributesW(whole(showcase + QStringLiteral("\\kept.jpg")).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes &
                  (FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
              DWORD{0});
    SetFileAttributesW(whole(photo).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The system copies a photo that needs no edit by its name, not from the
// handle that was looked into: what it copied is looked into again, and a
// copy that names a place after all (another file took the name in
// between) is no copy.
TEST(ExportFolderCopyByName, AFileThatChangedBetweenTheLookAndTheCopyIsNoCopy)
{
    TestFolder folder;
    const QString photo = folder.qpath() + QStringLiteral("\\changing.jpg");
    writeFile(photo, "looked into, then copied");
    int looks = 0;
    const platform::HeadEdit edit =
        [&looks](const platform::ReadAt&, std::uint64_t) -> std::optional<platform::ReplacedHead> {
        // Nothing to edit at the first look; a place at the second.
        if (looks++ == 0)
            return std::nullopt;
        return platform::ReplacedHead{{0xFF, 0xD8}, 2, {}};
    };
    const QString showcase = folder.qpath() + QStringLiteral("\\showcase");
    platform::ExportFolder exported(showcase);
    EXPECT_THROW(exported.copyIn(photo, QStringLiteral("changing.jpg"), edit), platform::FileError);
    EXPECT_EQ(looks, 2);
    EXPECT_TRUE(namesIn(showcase).isEmpty());
}

// The shell takes no path of MAX_PATH characters or more: the page of a deep
// folder goes to it by its short 8.3 path; where even that is too long (the
// names are short already), by none, and the user is told where it is.
TEST(LongPaths, ThePageOfADeepFolderGoesToTheDesktopByItsShortPath)
{
    TestFolder folder;
    const QString shallow = folder.qpath() + QStringLiteral("\\index.html");
    writeFile(shallow, "<html>");
    EXPECT_EQ(platform::windows::desktopPath(shallow), shallow);

    const QString page = deepFolder(folder.qpath(), 300) + QStringLiteral("\\index.html");
    writeFile(page, "<html>");
    const std::optional<QString> shortPage = platform::windows::desktopPath(page);
    ASSERT_TRUE(shortPage);
    EXPECT_LT(shortPage->size(), MAX_PATH) << shortPage->toStdString();
    EXPECT_FALSE(shortPage->startsWith(QStringLiteral("\\\\?\\")));
    EXPECT_EQ(readFile(*shortPage), QByteArray("<html>"));

    QString shortNames = folder.qpath();
    while (shortNames.size() <= 300) {
        shortNames += QStringLiteral("\\dddddddd");
        ASSERT_TRUE(CreateDirectoryW(whole(shortNames).c_str(), nullptr));
    }
    writeFile(shortNames + QStringLiteral("\\page.htm"), "<html>");
    EXPECT_EQ(platform::windows::desktopPath(shortNames + QStringLiteral("\\page.htm")),
              std::nullopt);
}

// Without the long form, the folder's identity would be empty: nothing typed
// would be kept, and two programs could open the folder.
TEST(LongPaths, JournalAndClaimWorkForAFolder300CharactersDeep)
{
    TestFolder folder;
    TestFolder data;
    const QString deep = deepFolder(folder.qpath(), 300);
    writeFile(deep + QStringLiteral("\\DSC00001.JPG"), "photo");
    {
        // Windows names such a folder's final path (GetFinalPathNameByHandleW);
        // wine 8 answers ERROR_MORE_DATA past MAX_PATH, whatever the buffer.
        const platform::windows::UniqueHandle handle(
            CreateFileW(platform::windows::systemPath(deep).c_str(), FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        std::vector<wchar_t> buffer(32768);
        if (GetFinalPathNameByHandleW(handle.get(), buffer.data(),
                                      static_cast<DWORD>(buffer.size()), 0) == 0)
            GTEST_SKIP() << "this system names no final path this long";
    }
    const QString identity = platform::folderIdentity(deep);
    ASSERT_FALSE(identity.isEmpty());
    EXPECT_EQ(platform::folderIdentity(deep.toUpper()), identity);

    const QString journals = data.qpath() + QStringLiteral("\\journals");
    album::Album album;
    ASSERT_EQ(album.open({deep, deep}), album::Album::OpenResult::Opened);
    album.storeCurrent(QStringLiteral("typed"), true);
    {
        album::Journal journal(journals);
        EXPECT_TRUE(journal.open(deep, album.photos()).empty());
        EXPECT_TRUE(journal.keep(album.photos()));
    }
    album::Journal later(journals);
    EXPECT_EQ(later.open(deep, album.photos()), album::journalEntries(album.photos()));

    album::FolderClaims first(journals);
    album::FolderClaims second(journals);
    ASSERT_EQ(first.claim(deep), album::FolderClaims::Outcome::Claimed);
    EXPECT_EQ(second.claim(deep.toUpper()), album::FolderClaims::Outcome::HeldElsewhere);
}

// A FAT or exFAT card keeps the clock time at which a photo was written; the
// system gives it on as UTC, converted with today's offset. Only a zone with
// summer time shows the difference: ctest runs this in one
// (platform.FatTimesInASummerTimeZone).
TEST(StoredLocalTimes, GiveTheClockTimeTheCardKeepsInEitherSeason)
{
    TIME_ZONE_INFORMATION zone = {};
    if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_UNKNOWN)
        GTEST_SKIP() << "the zone has no summer time";
    int movedByTheDatesRules = 0;
    for (const WORD month : {1, 7}) {
        // Near midnight: an hour off is another day on the page.
        const SYSTEMTIME stored = {2024, month, 0, 15, 23, 30, 15, 0};
        FILETIME storedTime = {};
        FILETIME given = {};
        ASSERT_TRUE(SystemTimeToFileTime(&stored, &storedTime));
        ASSERT_TRUE(LocalFileTimeToFileTime(&storedTime, &given)); // as the FAT driver gives it
        const QString expected = QStringLiteral("2024/%1/15 23:30:15")
                                     .arg(static_cast<int>(month), 2, 10, QLatin1Char('0'));
        EXPECT_EQ(platform::dateTextGeneral(platform::windows::oleDateFromFileTime(
                      given, platform::windows::StoredTimes::Local)),
                  expected);
        if (platform::dateTextGeneral(platform::windows::oleDateFromFileTime(given)) != expected)
            ++movedByTheDatesRules;
    }
    EXPECT_EQ(movedByTheDatesRules, 1) << "the season of today converts alike either way";
}

struct HeldCase
{
    const char* what;
    const char* held; // the file held, in the test folder
    // The step that runs while it is held; the export folder is "showcase".
    std::function<void(const QString& folder, platform::ExportFolder& showcase)> step;
    QStringList photosAfter;
    QStringList showcaseAfter;
};

void PrintTo(const HeldCase& c, std::ostream* os)
{
    *os << c.what;
}

class HeldForAMoment : public ::testing::TestWithParam<HeldCase>
{
};

TEST_P(HeldForAMoment, TheStepWaitsAndSucceeds)
{
    const HeldCase& c = GetParam();
    TestFolder folder;
    folder.write("DSC00001.JPG", "photo");
    platform::ExportFolder showcase(folder.qpath() + QStringLiteral("\\showcase"));
    showcase.copyIn(folder.qpath() + QStringLiteral("\\DSC00001.JPG"),
                    QStringLiteral("DSC00001.JPG"));
    {
        // As a thumbnailer reads it.
        const HeldFile holder(folder.path() / c.held, std::chrono::milliseconds(300),
                              HeldFile::Sharing::ReadWrite);
        ASSERT_TRUE(holder.held());
        EXPECT_NO_THROW(c.step(folder.qpath(), showcase));
    }
    EXPECT_EQ(namesIn(folder.qpath()), c.photosAfter);
    EXPECT_EQ(namesIn(folder.qpath() + QStringLiteral("\\showcase")), c.showcaseAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, HeldForAMoment,
    ::testing::Values(HeldCase{"the copy named while a thumbnailer reads it",
                               "showcase\\DSC00001.JPG.miramido-partial",
                               [](const QString&, platform::ExportFolder& showcase) {
                                   showcase.nameCopies();
                               },
                               {QStringLiteral("DSC00001.JPG"), QStringLiteral("showcase")},
                               {QStringLiteral("DSC00001.JPG")}},
                      HeldCase{"the photo renamed to lower case while a thumbnailer reads it",
                               "DSC00001.JPG",
                               [](const QString& folder, platform::ExportFolder& showcase) {
                                   platform::renameNoReplace(folder, QStringLiteral("DSC00001.JPG"),
                                                             QStringLiteral("dsc00001.jpg"));
                                   showcase.nameCopies();
                               },
                               {QStringLiteral("dsc00001.jpg"), QStringLiteral("showcase")},
                               {QStringLiteral("DSC00001.JPG")}},
                      HeldCase{"the photo renamed to another name while a thumbnailer reads it",
                               "DSC00001.JPG",
                               [](const QString& folder, platform::ExportFolder& showcase) {
                                   platform::renameNoReplace(folder, QStringLiteral("DSC00001.JPG"),
                                                             QStringLiteral("holiday.jpg"));
                                   showcase.nameCopies();
                               },
                               {QStringLiteral("holiday.jpg"), QStringLiteral("showcase")},
                               {QStringLiteral("DSC00001.JPG")}}),
    [](const auto& info) { return std::to_string(info.index); });

// A sync client or a virus scanner holds a file it has just seen written for
// seconds, sharing nothing. Given a pause, the copies are tried for about ten
// seconds, the time between the tries passing through it; a pause that says
// the user cancelled ends the wait at once. Without one, a blocked thread
// gives up after about a second, as before.
struct HeldForSecondsCase
{
    const char* what;
    bool withPause;
    bool cancelled;
    bool named;
};

void PrintTo(const HeldForSecondsCase& c, std::ostream* os)
{
    *os << c.what;
}

class HeldForSeconds : public ::testing::TestWithParam<HeldForSecondsCase>
{
};

TEST_P(HeldForSeconds, TheCopyIsWaitedForThroughThePause)
{
    const HeldForSecondsCase& c = GetParam();
    TestFolder folder;
    folder.write("DSC00001.JPG", "photo");
    platform::ExportFolder showcase(folder.qpath() + QStringLiteral("\\showcase"));
    showcase.copyIn(folder.qpath() + QStringLiteral("\\DSC00001.JPG"),
                    QStringLiteral("DSC00001.JPG"));
    int pauses = 0;
    const platform::HeldFilePause pause = [&](std::chrono::milliseconds time) {
        ++pauses;
        if (c.cancelled)
            return false;
        std::this_thread::sleep_for(time);
        return true;
    };
    {
        const HeldFile holder(folder.path() / "showcase" / "DSC00001.JPG.miramido-partial",
                              std::chrono::milliseconds(2500), HeldFile::Sharing::Nothing);
        ASSERT_TRUE(holder.held());
        const auto name = [&] { showcase.nameCopies(c.withPause ? pause : nullptr); };
        if (c.named) {
            EXPECT_NO_THROW(name());
        } else {
            EXPECT_THROW(name(), platform::FileError);
        }
    }
    EXPECT_EQ(namesIn(folder.qpath() + QStringLiteral("\\showcase"))
                  .contains(QStringLiteral("DSC00001.JPG")),
              c.named);
    // Waiting: past the second a blocked thread would wait. Cancelled: no
    // more than one answer for each call that was held (the flush, then the
    // removal of the temporary).
    if (c.withPause && c.cancelled) {
        EXPECT_LE(pauses, 2);
    } else if (c.withPause) {
        EXPECT_GT(pauses, 10);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, HeldForSeconds,
    ::testing::Values(HeldForSecondsCase{"named_once_let_go", true, false, true},
                      HeldForSecondsCase{"cancelled_at_the_first_pause", true, true, false},
                      HeldForSecondsCase{"blocking_gives_up_after_a_second", false, false, false}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
