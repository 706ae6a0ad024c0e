#include "platform/ansi_text.h"
#include "platform/export_folder.h"
#include "platform/files.h"
#include "platform/native_names.h"
#include "support/case_name.h"
#include "support/test_folder.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace fs = std::filesystem;
using platform::FileError;

namespace {

using platform::separator;

// Rename never replaces: each case prepares the folder, renames, and names
// what must be there afterwards with its content.
struct RenameCase
{
    const char* what;
    std::function<void(TestFolder&)> prepare;
    const char* from;
    const char* to;
    bool fails;
    std::vector<std::pair<const char*, const char*>> after; // name, content ("" for a folder)
    Systems systems = Systems::All;
};

void PrintTo(const RenameCase& c, std::ostream* os)
{
    *os << c.what;
}

class RenameNoReplace : public ::testing::TestWithParam<RenameCase>
{
};

TEST_P(RenameNoReplace, NeverReplacesAnotherFile)
{
    const RenameCase& c = GetParam();
    TestFolder folder;
    c.prepare(folder);
    // The names are of the folder given, not of the current directory.
    TestFolder elsewhere;
    elsewhere.enter();
    const QString from = QString::fromUtf8(c.from);
    const QString to = QString::fromUtf8(c.to);

    if (c.fails)
        EXPECT_THROW(platform::renameNoReplace(folder.qpath(), from, to), FileError);
    else
        EXPECT_NO_THROW(platform::renameNoReplace(folder.qpath(), from, to));
    EXPECT_TRUE(entries(elsewhere.path()).empty());

    std::vector<std::string> expectedNames;
    for (const auto& [name, content] : c.after) {
        expectedNames.push_back(name);
        if (*content != '\0') {
            EXPECT_EQ(folder.read(name), QByteArray(content)) << name;
        }
    }
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(entries(folder.path()), expectedNames);
}

// A change of letter case alone is a rename of its own on a file system that
// tells case apart, and a new spelling of the same name on one that ignores
// case (Windows). Windows has no two names that differ in case alone, and
// mingw's and wine's files know no symbolic links.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenameNoReplace,
    ::testing::ValuesIn(casesHere<RenameCase>(
        {RenameCase{"free target",
                    [](TestFolder& f) { f.write("DSC1.JPG", "photo"); },
                    "DSC1.JPG",
                    "dsc1.jpg",
                    false,
                    {{"dsc1.jpg", "photo"}}},
         RenameCase{"japanese names",
                    [](TestFolder& f) { f.write("写真.JPG", "photo"); },
                    "写真.JPG",
                    "写真.jpg",
                    false,
                    {{"写真.jpg", "photo"}}},
         RenameCase{"target is another file",
                    [](TestFolder& f) {
                        f.write("A.JPG", "upper");
                        f.write("a.jpg", "lower");
                    },
                    "A.JPG",
                    "a.jpg",
                    true,
                    {{"A.JPG", "upper"}, {"a.jpg", "lower"}},
                    Systems::Posix},
         RenameCase{"target is another file of another name",
                    [](TestFolder& f) {
                        f.write("A.JPG", "upper");
                        f.write("b.jpg", "other");
                    },
                    "A.JPG",
                    "b.jpg",
                    true,
                    {{"A.JPG", "upper"}, {"b.jpg", "other"}}},
         RenameCase{"target is a folder",
                    [](TestFolder& f) {
                        f.write("A.JPG", "upper");
                        fs::create_directory(f.path() / "a.jpg");
                    },
                    "A.JPG",
                    "a.jpg",
                    true,
                    {{"A.JPG", "upper"}, {"a.jpg", ""}},
                    Systems::Posix},
         RenameCase{"target is a folder of another name",
                    [](TestFolder& f) {
                        f.write("A.JPG", "upper");
                        fs::create_directory(f.path() / "b.jpg");
                    },
                    "A.JPG",
                    "b.jpg",
                    true,
                    {{"A.JPG", "upper"}, {"b.jpg", ""}}},
         RenameCase{"source is a folder",
                    [](TestFolder& f) { fs::create_directory(f.path() / "A.JPG"); },
                    "A.JPG",
                    "a.jpg",
                    true,
                    {{"A.JPG", ""}}},
         RenameCase{"target is a dangling link",
                    [](TestFolder& f) {
                        f.write("A.JPG", "upper");
                        fs::create_symlink("nowhere", f.path() / "a.jpg");
                    },
                    "A.JPG",
                    "a.jpg",
                    true,
                    {{"A.JPG", "upper"}, {"a.jpg", ""}},
                    Systems::Posix},
         // Two names of one file look like a case-insensitive file system to
         // the rename; both names must survive.
         RenameCase{"target is a second link to the same file",
                    [](TestFolder& f) {
                        f.write("A.JPG", "photo");
                        fs::create_hard_link(f.path() / "A.JPG", f.path() / "a.jpg");
                    },
                    "A.JPG",
                    "a.jpg",
                    true,
                    {{"A.JPG", "photo"}, {"a.jpg", "photo"}},
                    Systems::Posix},
         RenameCase{"missing source",
                    [](TestFolder& f) { f.write("b.jpg", "other"); },
                    "A.JPG",
                    "a.jpg",
                    true,
                    {{"b.jpg", "other"}}},
         // The same name issues no rename at all, so not even a missing file fails.
         RenameCase{"same name",
                    [](TestFolder& f) { f.write("b.jpg", "other"); },
                    "a.jpg",
                    "a.jpg",
                    false,
                    {{"b.jpg", "other"}}}})),
    CaseName());

TEST(ExportFolder, CopiesTheBytesAndKeepsTheSourceTime)
{
    TestFolder folder;
    QByteArray photo;
    for (int i = 0; i < 300000; ++i) // more than one read
        photo.append(static_cast<char>(i * 7 % 256));
    const auto source = folder.write("a.jpg", photo);
    setModified(source, localTime(2004, 5, 16, 9, 5, 3), 123456789);
    const FileTime sourceTime = modified(source);
    ASSERT_NE(sourceTime.nanoseconds, 0) << "a time with a fraction of a second";
    folder.enter();

    platform::ExportFolder showcase(QStringLiteral("showcase"));
    EXPECT_TRUE(fs::is_directory(folder.path() / "showcase"));
    showcase.copyIn(QStringLiteral("a.jpg"), QStringLiteral("a.jpg"));
    EXPECT_EQ(entries(folder.path() / "showcase"),
              std::vector<std::string>{"a.jpg.miramido-partial"})
        << "named only once on the disk";
    showcase.nameCopies();
    EXPECT_EQ(folder.read("showcase/a.jpg"), photo);
    EXPECT_EQ(modified(folder.path() / "showcase/a.jpg"), sourceTime);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "showcase"), {}), 1)
        << "no temporary left";
}

// A photo from a CD or a locked card is read-only. Its copy is an ordinary
// file all the same: the export flushes and names it, and its user may change
// or delete it later. Both ways of copying: byte for byte, and with a head
// of its own.
struct ReadOnlyCase
{
    const char* what;
    platform::HeadEdit editHead;
    QByteArray copy; // of "photo"
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os)
{
    *os << c.what;
}

class ReadOnlyPhoto : public ::testing::TestWithParam<ReadOnlyCase>
{
};

TEST_P(ReadOnlyPhoto, GivesACopyThatCanBeChangedAndDeleted)
{
    TestFolder folder;
    const fs::path source = folder.write("a.jpg", "photo");
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(source, readOnly);
    ASSERT_TRUE(isReadOnly(source));

    {
        platform::ExportFolder showcase(platform::pathInFolder(folder.qpath(), "showcase"));
        showcase.copyIn(platform::pathInFolder(folder.qpath(), "a.jpg"), QStringLiteral("a.jpg"),
                        GetParam().editHead);
        EXPECT_NO_THROW(showcase.nameCopies());
    }

    const fs::path copy = folder.path() / "showcase" / "a.jpg";
    EXPECT_EQ(entries(folder.path() / "showcase"), std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(folder.read("showcase/a.jpg"), GetParam().copy);
    EXPECT_FALSE(isReadOnly(copy));
    EXPECT_TRUE(isReadOnly(source)) << "the photo stays as it is";
    std::error_code error;
    EXPECT_TRUE(fs::remove(copy, error)) << error.message();
    fs::permissions(source, fs::perms::owner_write, fs::perm_options::add);
}

// The head edit reads the photo's start and puts three bytes in place of two.
std::optional<platform::ReplacedHead> replaceTwoBytes(const platform::ReadAt& readAt,
                                                      std::uint64_t size)
{
    std::vector<std::uint8_t> start(2);
    if (size != 5 || readAt(0, start) != 2 || start != std::vector<std::uint8_t>{'p', 'h'})
        return std::nullopt;
    return platform::ReplacedHead{.bytes = {'P', 'H', '-'}, .replaced = 2, .patches = {}};
}

// As above, and two bytes past the head overwritten, each by a patch of its
// own: where the copy's bytes stand once the head is one longer.
std::optional<platform::ReplacedHead> patchPastTheHead(const platform::ReadAt& readAt,
                                                       std::uint64_t size)
{
    std::optional<platform::ReplacedHead> head = replaceTwoBytes(readAt, size);
    if (head)
        head->patches = {{.offset = 3, .bytes = {'T'}}, {.offset = 4, .bytes = {'!'}}};
    return head;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlyPhoto,
                         ::testing::Values(ReadOnlyCase{"byte_for_byte", {}, QByteArray("photo")},
                                           ReadOnlyCase{"with_a_head_of_its_own", replaceTwoBytes,
                                                        QByteArray("PH-oto")},
                                           ReadOnlyCase{"with_patches_past_its_head",
                                                        patchPastTheHead, QByteArray("PH-oT!")}),
                         [](const auto& info) { return std::string(info.param.what); });

// Moved away, or its name given to a link to another folder: nothing more is
// made, neither in the moved folder nor through the link. Windows holds the
// folder instead, so that it cannot be moved at all while the export runs.
TEST(ExportFolder, RefusesOnceItsNameLeadsElsewhere)
{
    TestFolder folder;
    folder.write("a.jpg", "photo");
    fs::create_directory(folder.path() / "other");
    folder.enter();
    platform::ExportFolder showcase(QStringLiteral("showcase"));
    std::error_code moveError;
    fs::rename(folder.path() / "showcase", folder.path() / "moved", moveError);

    if (onWindows) {
        EXPECT_TRUE(moveError) << "a held folder is not moved";
        std::error_code removeError;
        EXPECT_FALSE(fs::remove(folder.path() / "showcase", removeError));
        EXPECT_TRUE(removeError) << "nor removed";
        EXPECT_NO_THROW(showcase.checkInPlace());
        showcase.copyIn(QStringLiteral("a.jpg"), QStringLiteral("a.jpg"));
        showcase.nameCopies();
        EXPECT_EQ(folder.read("showcase/a.jpg"), QByteArray("photo"));
        EXPECT_TRUE(fs::is_empty(folder.path() / "other"));
        return;
    }
    ASSERT_FALSE(moveError);
    EXPECT_THROW(showcase.copyIn(QStringLiteral("a.jpg"), QStringLiteral("a.jpg")), FileError);
    EXPECT_THROW(showcase.createTextFile(QStringLiteral("index.html")), FileError);
    fs::create_directory_symlink("other", folder.path() / "showcase");
    EXPECT_THROW(showcase.copyIn(QStringLiteral("a.jpg"), QStringLiteral("a.jpg")), FileError);
    EXPECT_THROW(showcase.checkInPlace(), FileError);

    EXPECT_TRUE(fs::is_empty(folder.path() / "moved"));
    EXPECT_TRUE(fs::is_empty(folder.path() / "other"));
}

TEST(ListingOrder, IgnoresCaseThenTakesTheExactText)
{
    // Upper-cased comparison: the signs between "Z" and "a" come after letters.
    const QStringList expected{
        QStringLiteral("a.jpg"),     QStringLiteral("AB.jpg"),     QStringLiteral("Ab.jpg"),
        QStringLiteral("aB.jpg"),    QStringLiteral("ab.jpg"),     QStringLiteral("abc.jpg"),
        QStringLiteral("aZ.jpg"),    QStringLiteral("a_.jpg"),     QStringLiteral("B.jpg"),
        QStringLiteral("b.jpg"),     QStringLiteral("dsc9.jpg"),   QStringLiteral("DSCa.jpg"),
        QStringLiteral("dsc_1.jpg"), QString::fromUtf8("写真.jpg")};
    QStringList shuffled = expected;
    std::reverse(shuffled.begin(), shuffled.end());
    std::rotate(shuffled.begin(), shuffled.begin() + 5, shuffled.end());
    std::stable_sort(shuffled.begin(), shuffled.end(), platform::listingOrderLess);
    EXPECT_EQ(shuffled, expected);

    for (const QString& name : expected)
        EXPECT_FALSE(platform::listingOrderLess(name, name)) << name.toStdString();
}

TEST(StoredFolderName, GivesTheNameOnDiskOrNothing)
{
    TestFolder folder;
    fs::create_directories(folder.path() / "Photos" / "2004");
    fs::create_directories(folder.path() / "My Long Folder Name");
    folder.write("Photos/a.jpg", "x");
    if (!onWindows) {
        fs::create_directory(folder.path() / "\xff\xfe");
        fs::create_directory_symlink("Photos", folder.path() / "link");
    }
    folder.enter();
    const QString root = folder.qpath() + separator;

    struct Case
    {
        QString path;
        std::optional<QString> stored;
        Systems systems = Systems::All;
    };
    std::vector<Case> cases = casesHere<Case>({
        {root + QStringLiteral("Photos"), QStringLiteral("Photos")},
        {root + QStringLiteral("Photos") + separator + QStringLiteral("2004"),
         QStringLiteral("2004")},
        {QStringLiteral("Photos"), QStringLiteral("Photos")},
        {QStringLiteral("Photos") + separator + QStringLiteral("2004"), QStringLiteral("2004")},
        // Spelled in another case: no such folder where case counts, the
        // stored spelling where it does not.
        {root + QStringLiteral("photos"), std::nullopt, Systems::Posix},
        {root + QStringLiteral("photos"), QStringLiteral("Photos"), Systems::Windows},
        {root + QStringLiteral("link"), QStringLiteral("link"), Systems::Posix},
        {root + QChar(0xDCFF) + QChar(0xDCFE), QString(QChar(0xDCFF)) + QChar(0xDCFE),
         Systems::Posix},
        {root + QStringLiteral("Missing"), std::nullopt},
        {root + QStringLiteral("Photos") + separator + QStringLiteral("a.jpg"), std::nullopt},
        {root + QStringLiteral("Phot*"), std::nullopt},
        {QString(), std::nullopt},
    });
    // The short 8.3 form of a long name gives the long name as stored.
    if (const auto shortForm = shortPath(folder.path() / "My Long Folder Name")) {
        ASSERT_NE(platform::fromPath(shortForm->filename()), QStringLiteral("My Long Folder Name"));
        cases.push_back({platform::fromPath(*shortForm), QStringLiteral("My Long Folder Name")});
    } else {
        EXPECT_FALSE(onWindows) << "Windows keeps a short name for a long one";
    }
    for (const Case& c : cases)
        EXPECT_EQ(platform::storedFolderName(c.path), c.stored) << c.path.toStdString();
}

TEST(FileTimes, ListedInLocalTimeTruncatedToTheSecondWithTheSize)
{
    TestFolder folder;
    const auto file = folder.write("a.jpg", "x");
    setModified(file, localTime(2004, 5, 16, 23, 59, 59), 999999999);
    // A name that is not UTF-8 (POSIX), or has characters that no ANSI code
    // page holds (Windows).
    const std::string otherName = onWindows ? "한😀.jpg" : "\xff.jpg";
    const QString otherListed =
        onWindows ? QStringLiteral("한😀.jpg") : QChar(0xDCFF) + QStringLiteral(".jpg");
    folder.write(otherName, "xyz", localTime(2004, 5, 17, 8, 0, 0));

    const std::vector<platform::ListedFile> listed = platform::listJpegFiles(folder.qpath());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, QStringLiteral("a.jpg"));
    EXPECT_EQ(platform::dateTextGeneral(listed[0].file.modified),
              QStringLiteral("2004/05/16 23:59:59"));
    EXPECT_EQ(listed[0].file.size, 1);
    EXPECT_EQ(listed[1].name, otherListed);
    EXPECT_EQ(platform::dateTextGeneral(listed[1].file.modified),
              QStringLiteral("2004/05/17 8:00:00"));
    EXPECT_EQ(listed[1].file.size, 3);
    // The name comes out of the listing and goes back in.
    QFile photo;
    EXPECT_TRUE(platform::openPhoto(platform::pathInFolder(folder.qpath(), listed[1].name), photo))
        << "the listed name must find its file";
}

TEST(AbsoluteFolder, TakesARelativeFolderFromTheCurrentDirectory)
{
    TestFolder folder;
    fs::create_directory(folder.path() / "sub");
    folder.enter();

    const QString sub = folder.qpath() + separator + QStringLiteral("sub");
    for (const char* named : {"sub", "./sub", "././sub"})
        EXPECT_EQ(platform::absoluteFolder(QString::fromLatin1(named)), sub) << named;
    EXPECT_EQ(platform::absoluteFolder(folder.qpath()), folder.qpath());
    EXPECT_EQ(platform::pathInFolder(folder.qpath(), QStringLiteral("a.jpg")),
              folder.qpath() + separator + QStringLiteral("a.jpg"));
    // The root: of the drive of the current folder, where there are drives.
    const QString root = onWindows ? folder.qpath().left(2) + separator : QStringLiteral("/");
    EXPECT_EQ(platform::absoluteFolder(QString(separator)), root);
    EXPECT_EQ(platform::pathInFolder(root, QStringLiteral("a.jpg")),
              root + QStringLiteral("a.jpg"));
    if (onWindows) {
        // A bare drive is its root, not the folder that is current there.
        EXPECT_EQ(platform::absoluteFolder(folder.qpath().left(2)), root);
    }
}

TEST(DialogNamePattern, ListsEveryJpgSpellingAndNothingElse)
{
    const QString pattern = platform::dialogNamePattern(QStringLiteral("*.jpg"));
    const struct
    {
        const char* name;
        bool listed;
    } cases[] = {
        {"DSC00001.JPG", true}, {"a.jpg", true},      {"b.Jpg", true},
        {"x.y.jPG", true},      {"a.jpeg", false},    {"a.png", false},
        {"jpg", false},         {"a.jpg.txt", false}, {"a.[jJ]pg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dialogLists(QString::fromUtf8(c.name), pattern), c.listed)
            << c.name << " under " << pattern.toStdString();
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgramFromAnywhere)
{
    TestFolder folder;
    folder.enter();
    EXPECT_TRUE(fs::exists(platform::programFolder() /
                           (onWindows ? "platform_tests.exe" : "platform_tests")));
}

} // namespace
