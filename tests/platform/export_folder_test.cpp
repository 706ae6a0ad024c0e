// The export folder where the export's own tests cannot reach: a name that
// is taken, a copy whose name or temporary name is taken, a source that is no
// file.

#include "platform/export_folder.h"
#include "platform/files.h"
#include "support/case_name.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct RefusedMaking
{
    const char* what;
    // A plain function pointer, so the lambdas in the table can capture nothing and get the test's
    // folder as their argument.
    void (*arrange)(const TestFolder& folder);
    Systems systems = Systems::All;
};

void PrintTo(const RefusedMaking& c, std::ostream* os)
{
    *os << c.what;
}

class RefusedExportFolder : public ::testing::TestWithParam<RefusedMaking>
{
};

TEST_P(RefusedExportFolder, ThrowsAndChangesNothing)
{
    TestFolder folder;
    GetParam().arrange(folder);
    // The export folder is named by a relative path, so the arranged folder must be the current
    // one before the constructor runs.
    folder.enter();
    // Taken after the arranging, so that only what the constructor does can make a difference.
    const auto before = snapshot(folder.path());

    EXPECT_THROW(platform::ExportFolder(QStringLiteral("showcase")), platform::FileError);

    EXPECT_EQ(snapshot(folder.path()), before);
}

// mingw's and wine's files know no symbolic links.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedExportFolder,
    ::testing::ValuesIn(casesHere<RefusedMaking>(
        {RefusedMaking{"existing folder",
                       [](const TestFolder& f) { fs::create_directory(f.path() / "showcase"); }},
         RefusedMaking{"file", [](const TestFolder& f) { f.write("showcase", "x"); }},
         RefusedMaking{"link to a folder",
                       [](const TestFolder& f) {
                           fs::create_directory(f.path() / "elsewhere");
                           // A relative link target is resolved from the folder that holds the
                           // link, so this leads to the "elsewhere" made just above.
                           fs::create_directory_symlink("elsewhere", f.path() / "showcase");
                       },
                       Systems::Posix},
         RefusedMaking{
             "link to nothing",
             [](const TestFolder& f) { fs::create_symlink("nowhere", f.path() / "showcase"); },
             Systems::Posix}})),
    CaseName());

// Unlike the cases above, these start from an export folder that was made without trouble; what is
// refused is one copy into it.
struct RefusedCopy
{
    const char* what;
    void (*arrange)(const TestFolder& folder); // "out" is made already
    Systems systems = Systems::All;
};

void PrintTo(const RefusedCopy& c, std::ostream* os)
{
    *os << c.what;
}

class RefusedCopyIn : public ::testing::TestWithParam<RefusedCopy>
{
};

TEST_P(RefusedCopyIn, ThrowsAndChangesNothing)
{
    TestFolder folder;
    folder.enter();
    // Has to come before the arranging, because some cases put files into "out", and making the
    // folder would be refused if it existed already.
    platform::ExportFolder out(QStringLiteral("out"));
    GetParam().arrange(folder);
    const auto before = snapshot(folder.path());

    // Copying and naming stand in one block, so a case passes whichever of the two steps refuses.
    EXPECT_THROW(
        {
            out.copyIn(QStringLiteral("photo.jpg"), QStringLiteral("photo.jpg"));
            out.nameCopies();
        },
        platform::FileError);

    // The export folder object is still alive here, so a temporary file left by the failed copy
    // would show up: its removal cannot be left to the destructor.
    EXPECT_EQ(snapshot(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedCopyIn,
                         ::testing::ValuesIn(casesHere<RefusedCopy>(
                             {RefusedCopy{"copy onto existing file",
                                          [](const TestFolder& f) {
                                              f.write("photo.jpg", "new");
                                              f.write("out/photo.jpg", "old");
                                          }},
                              // What stands under the temporary name is not the copy's: it stays.
                              RefusedCopy{"temporary name taken by a file",
                                          [](const TestFolder& f) {
                                              f.write("photo.jpg", "new");
                                              // The name a copy of photo.jpg bears until
                                              // nameCopies() gives it the final one.
                                              f.write("out/photo.jpg.miramido-partial",
                                                      "someone else's");
                                          }},
                              // A link put where the copy is written must not lead it elsewhere.
                              RefusedCopy{"temporary name taken by a link",
                                          [](const TestFolder& f) {
                                              f.write("photo.jpg", "new");
                                              f.write("elsewhere.jpg", "kept");
                                              // The target is resolved from "out", so it leads to
                                              // the elsewhere.jpg written above, and a copy that
                                              // followed the link would overwrite "kept".
                                              fs::create_symlink(
                                                  "../elsewhere.jpg",
                                                  f.path() / "out/photo.jpg.miramido-partial");
                                          },
                                          Systems::Posix},
                              RefusedCopy{"copy of missing photo", [](const TestFolder&) {}},
                              RefusedCopy{"copy of a folder",
                                          [](const TestFolder& f) {
                                              // A folder under the photo's own name: the source
                                              // exists, yet there are no file bytes to copy.
                                              fs::create_directories(f.path() / "photo.jpg");
                                          }}})),
                         CaseName());

} // namespace

namespace {

// Two photos whose long names begin alike: cut to fit beside the temporary's
// ending, their temporary names would be the same.
TEST(ExportFolder, PhotosWhoseLongNamesBeginAlikeGetACopyEach)
{
    TestFolder folder;
    // With "1.jpg" each name has 245 characters, which fits the usual limit of 255, but the 17 of
    // ".miramido-partial" would make it 262. Cutting the name to 238 leaves nothing but "A" in
    // both, as they first differ at character 241.
    const std::string stem(240, 'A');
    const std::string first = stem + "1.jpg";
    const std::string second = stem + "2.jpg";
    folder.write(first, "one");
    folder.write(second, "two");
    folder.enter();

    platform::ExportFolder out(QStringLiteral("out"));
    // Both photos are copied before either is named, so both temporaries have to exist side by
    // side.
    for (const std::string& name : {first, second})
        out.copyIn(QString::fromStdString(name), QString::fromStdString(name));
    out.nameCopies();

    // The contents differ, so a copy that overwrote the other or took its name would be noticed.
    EXPECT_EQ(folder.read("out/" + first), "one");
    EXPECT_EQ(folder.read("out/" + second), "two");
    // Exactly the two copies: a temporary left behind under whatever shortened name would raise
    // the count.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(folder.path() / "out"), fs::directory_iterator()), 2);
}

} // namespace
