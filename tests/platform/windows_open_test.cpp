// What opening a folder asks of Windows: the system's open dialog set up to
// offer files on a disk only and to leave the current directory alone, and
// the temporary folder, where other programs leave copies, told apart.

#include "platform/file_dialog.h"
#include "platform/files.h"
#include "platform/folder_identity.h"
#include "support/system.h"
#include "support/test_folder.h"

#include <QString>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shobjidl.h>

namespace {

TEST(SystemOpenDialog, OffersFilesOnADiskUnderOneFilterAndKeepsTheCurrentDirectory)
{
    TestFolder start;
    TestFolder current;
    current.enter();
    for (const QString& named : {start.qpath(), QString()}) {
        const auto setup = platform::systemOpenDialogSetup(QStringLiteral("*.jpg"), named);
        if (!setup) {
            // Wine makes the dialog's window with the dialog: without a
            // display there is none. Run in one (MIRAMIDO_DISPLAY set), it
            // must be made.
            ASSERT_EQ(std::getenv("MIRAMIDO_DISPLAY"), nullptr)
                << "the system's dialog is not made";
            GTEST_SKIP() << "no display for the system's dialog";
        }
        EXPECT_TRUE(setup->options & FOS_FORCEFILESYSTEM);
        EXPECT_TRUE(setup->options & FOS_NOCHANGEDIR);
        EXPECT_TRUE(setup->options & FOS_FILEMUSTEXIST);
        EXPECT_FALSE(setup->options & (FOS_ALLOWMULTISELECT | FOS_PICKFOLDERS));
        EXPECT_EQ(setup->fileTypeIndex, 1u);
        // An empty start folder is the current directory.
        EXPECT_EQ(platform::folderIdentity(setup->folder),
                  platform::folderIdentity(named.isEmpty() ? current.qpath() : named))
            << setup->folder.toStdString();
    }
}

// A folder in the system's temporary folder (where TestFolder makes its
// folders), and one beside the temporary folder whose name begins as its
// name does.
struct Folders
{
    Folders()
    {
        std::filesystem::path temporary = inTemporary.path().parent_path();
        beside = temporary.parent_path() / (temporary.filename().wstring() + L"2");
        std::filesystem::create_directory(beside);
    }
    ~Folders()
    {
        std::error_code error;
        std::filesystem::remove_all(beside, error);
    }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

    TestFolder inTemporary;
    std::filesystem::path beside;
};

QString qpathOf(const std::filesystem::path& path)
{
    return QString::fromStdWString(path.wstring());
}

struct TemporaryCase
{
    const char* what;
    std::function<QString(const Folders&)> folder;
    bool temporary;
};

void PrintTo(const TemporaryCase& c, std::ostream* os)
{
    *os << c.what;
}

class TemporaryFolder : public ::testing::TestWithParam<TemporaryCase>
{
};

TEST_P(TemporaryFolder, IsToldApartFromTheUsersFolders)
{
    const TemporaryCase& c = GetParam();
    const Folders folders;
    const QString folder = c.folder(folders);
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(platform::isTemporaryFolder(folder), c.temporary) << folder.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Folders, TemporaryFolder,
    ::testing::Values(
        TemporaryCase{"the_temporary_folder_itself",
                      [](const Folders& f) { return qpathOf(f.inTemporary.path().parent_path()); },
                      true},
        TemporaryCase{"a_folder_in_it",
                      [](const Folders& f) {
                          f.inTemporary.write("Temp1_photos.zip/x.jpg", "x");
                          return qpathOf(f.inTemporary.path() / "Temp1_photos.zip");
                      },
                      true},
        TemporaryCase{"a_folder_in_it_by_its_short_name",
                      [](const Folders& f) {
                          f.inTemporary.write("a long folder name/x.jpg", "x");
                          const auto shortened =
                              shortPath(f.inTemporary.path() / "a long folder name");
                          return shortened ? qpathOf(*shortened) : QString();
                      },
                      true},
        TemporaryCase{"a_folder_beside_it_named_alike",
                      [](const Folders& f) { return qpathOf(f.beside); }, false},
        TemporaryCase{"the_programs_folder",
                      [](const Folders&) { return qpathOf(platform::programFolder()); }, false}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
