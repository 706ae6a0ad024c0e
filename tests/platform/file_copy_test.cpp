// The copy and folder services of the export, where the export's own tests
// cannot reach: a target that is already there, a source that is no file.

#include "platform/files.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct RefusedCall
{
    // Also serves as the test's name, so it must be unique and made of letters, digits and
    // underscores only.
    const char* what;
    void (*arrange)(const TestFolder& folder);
    // Takes no argument, so each call uses names relative to the folder that the test has entered.
    void (*call)();
};

void PrintTo(const RefusedCall& c, std::ostream* os)
{
    *os << c.what;
}

class RefusedFileCall : public ::testing::TestWithParam<RefusedCall>
{
};

TEST_P(RefusedFileCall, ThrowsAndChangesNothing)
{
    TestFolder folder;
    // Arranging comes before the snapshot, so the files it makes are not taken for changes made by
    // the call.
    GetParam().arrange(folder);
    folder.enter();
    const auto before = snapshot(folder.path());

    EXPECT_THROW(GetParam().call(), platform::FileError);

    // Catches what a failed copy might leave behind, such as an empty out/photo.jpg made before
    // the missing source was noticed.
    EXPECT_EQ(snapshot(folder.path()), before);
}

// Shared by the three copy cases, which differ only in what they arrange beforehand.
void copyPhoto()
{
    platform::copyFileNoReplace(QStringLiteral("photo.jpg"), QStringLiteral("out/photo.jpg"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFileCall,
    ::testing::Values(
        RefusedCall{"copy_onto_existing_file",
                    [](const TestFolder& f) {
                        f.write("photo.jpg", "new");
                        f.write("out/photo.jpg", "old");
                    },
                    copyPhoto},
        RefusedCall{"copy_of_missing_photo",
                    [](const TestFolder& f) { fs::create_directory(f.path() / "out"); }, copyPhoto},
        RefusedCall{"copy_of_a_folder",
                    [](const TestFolder& f) {
                        fs::create_directories(f.path() / "photo.jpg");
                        // The target's folder exists, so the only reason left for the refusal is
                        // that the source is a folder.
                        fs::create_directory(f.path() / "out");
                    },
                    copyPhoto},
        RefusedCall{"make_existing_folder",
                    [](const TestFolder& f) { fs::create_directory(f.path() / "showcase"); },
                    [] { platform::makeDirectory(QStringLiteral("showcase")); }},
        RefusedCall{"make_folder_over_file", [](const TestFolder& f) { f.write("showcase", "x"); },
                    [] { platform::makeDirectory(QStringLiteral("showcase")); }}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
