// What Windows alone asks of the file calls: folders deeper than MAX_PATH on
// a system without the LongPathsEnabled setting, and files that another
// program (Explorer's thumbnails, a virus scanner) holds open for a moment.

#include "platform/export_folder.h"
#include "platform/files.h"
#include "support/test_folder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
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

    const QStringList listed = platform::listJpegFiles(deep);
    EXPECT_EQ(listed,
              (QStringList{QStringLiteral("DSC00001.JPG"), QStringLiteral("DSC00002.JPG")}));
    EXPECT_TRUE(platform::fileTimeAndSize(deep + QStringLiteral("\\DSC00001.JPG")));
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

    for (const QString& name : listed)
        platform::renameNoReplace(deep, name, name.toLower());
    EXPECT_EQ(namesIn(deep),
              (QStringList{QStringLiteral("dsc00001.jpg"), QStringLiteral("dsc00002.jpg"),
                           QStringLiteral("showcase")}));
    EXPECT_EQ(readFile(deep + QStringLiteral("\\dsc00002.jpg")), photo + "2");
}

// Holds the file `path` open as a thumbnailer does, reading without delete
// sharing, from another thread, for 300 ms from the moment it is open.
class HeldFile
{
public:
    explicit HeldFile(const QString& path)
    {
        std::promise<bool> opened;
        std::future<bool> isOpen = opened.get_future();
        holder_ = std::thread([name = whole(path), opened = std::move(opened)]() mutable {
            const HANDLE file =
                CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            opened.set_value(file != INVALID_HANDLE_VALUE);
            if (file == INVALID_HANDLE_VALUE)
                return;
            Sleep(300);
            CloseHandle(file);
        });
        held_ = isOpen.get();
    }
    ~HeldFile() { holder_.join(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return held_; }

private:
    std::thread holder_;
    bool held_ = false;
};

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
        const HeldFile holder(folder.qpath() + u'\\' + QString::fromUtf8(c.held));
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

} // namespace
