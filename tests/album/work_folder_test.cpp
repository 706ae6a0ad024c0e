#include "album/work_folder.h"
#include "platform/files.h"
#include "platform/native_names.h"
#include "support/case_name.h"
#include "support/test_folder.h"

#include <QList>
#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

namespace fs = std::filesystem;

// A path of the cases as this system writes it: "/" stands for the separator.
QString native(QString path)
{
    return path.replace(QLatin1Char('/'), platform::separator);
}

struct ArgumentsCase
{
    const char* what;
    QStringList arguments;
    QString commandLine;
    Systems systems = Systems::All;
};

void PrintTo(const ArgumentsCase& c, std::ostream* os)
{
    *os << c.what;
}

class CommandLineFromArguments : public ::testing::TestWithParam<ArgumentsCase>
{
};

TEST_P(CommandLineFromArguments, JoinsAndDropsOnePairOfQuotes)
{
    EXPECT_EQ(album::commandLineFromArguments(GetParam().arguments), GetParam().commandLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineFromArguments,
    ::testing::Values(ArgumentsCase{"none", {}, QString()},
                      ArgumentsCase{"one path", {"/photos/a.jpg"}, "/photos/a.jpg"},
                      ArgumentsCase{"blanks typed without quotes",
                                    {"/my", "photos/a", "b.jpg"},
                                    "/my photos/a b.jpg"},
                      ArgumentsCase{"quoted path", {"\"/my photos/a.jpg\""}, "/my photos/a.jpg"},
                      ArgumentsCase{"quotes over several arguments",
                                    {"\"/my", "photos/a.jpg\""},
                                    "/my photos/a.jpg"},
                      ArgumentsCase{"only one pair removed", {"\"\"/a.jpg\"\""}, "\"/a.jpg\""},
                      ArgumentsCase{"opening quote alone", {"\"/a.jpg"}, "\"/a.jpg"},
                      ArgumentsCase{"closing quote alone", {"/a.jpg\""}, "/a.jpg\""},
                      ArgumentsCase{"a single quote character", {"\""}, "\""},
                      ArgumentsCase{"empty quotes", {"\"\""}, QString()}),
    CaseName());

// Arguments that name files on disk, run in a folder R that holds
//   R/a.JPG, R/b.JPG, R/c.JPG, R/my (a file), R/my photos/d e.jpg, R/sub/
// "{R}" in an argument or the line stands for R's absolute path; R is current.
class CommandLineFromArgumentsOnDisk : public ::testing::TestWithParam<ArgumentsCase>
{
};

TEST_P(CommandLineFromArgumentsOnDisk, TakesTheFirstFileWhenTheJoinedLineNamesNothing)
{
    TestFolder folder;
    for (const char* name : {"a.JPG", "b.JPG", "c.JPG", "my", "my photos/d e.jpg"})
        folder.write(name, "x");
    fs::create_directories(folder.path() / "sub");
    folder.enter();
    const auto fill = [&](QString text) {
        return text.replace(QStringLiteral("{R}"), folder.qpath());
    };
    QStringList arguments;
    for (const QString& argument : GetParam().arguments)
        arguments.append(fill(argument));
    EXPECT_EQ(album::commandLineFromArguments(arguments), fill(GetParam().commandLine));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineFromArgumentsOnDisk,
    ::testing::ValuesIn(casesHere<ArgumentsCase>(
        {ArgumentsCase{
             "a pattern the shell expanded", {"{R}/a.JPG", "{R}/b.JPG", "{R}/c.JPG"}, "{R}/a.JPG"},
         ArgumentsCase{"a relative pattern", {"b.JPG", "c.JPG"}, "b.JPG"},
         ArgumentsCase{"one path", {"{R}/a.JPG"}, "{R}/a.JPG"},
         ArgumentsCase{"blanks typed without quotes",
                       {"{R}/my", "photos/d", "e.jpg"},
                       "{R}/my photos/d e.jpg"},
         ArgumentsCase{"quotes over several arguments",
                       {"\"{R}/my", "photos/d e.jpg\""},
                       "{R}/my photos/d e.jpg"},
         ArgumentsCase{"a first argument that names nothing",
                       {"{R}/missing.jpg", "{R}/a.JPG"},
                       "{R}/missing.jpg {R}/a.JPG"},
         ArgumentsCase{
             "a first argument that names a folder", {"{R}/sub", "{R}/a.JPG"}, "{R}/sub {R}/a.JPG"},
         // Windows hands over one line: files dropped
         // on the program come in it one after another.
         ArgumentsCase{"two quoted paths in one line",
                       {R"("{R}/my photos/d e.jpg" "{R}/a.JPG")"},
                       "{R}/my photos/d e.jpg",
                       Systems::Windows},
         ArgumentsCase{
             "two paths in one line", {"{R}/a.JPG {R}/b.JPG"}, "{R}/a.JPG", Systems::Windows},
         ArgumentsCase{"a quoted and a plain path in one line",
                       {R"("{R}/b.JPG" {R}/a.JPG)"},
                       "{R}/b.JPG",
                       Systems::Windows},
         ArgumentsCase{"blanks without quotes in one line",
                       {"{R}/my photos/d e.jpg"},
                       "{R}/my photos/d e.jpg"},
         // On a POSIX system one argument is one path.
         ArgumentsCase{"one argument that holds two paths",
                       {"{R}/a.JPG {R}/b.JPG"},
                       "{R}/a.JPG {R}/b.JPG",
                       Systems::Posix}})),
    CaseName());

// Command-line cases run in a fixed folder R:
//   R/Photos/a.jpg, R/Photos/Sub/, R/my photos/, R/日本語/, R/file
// "{R}" in a case stands for R's absolute path, "{r}" for it with its drive
// letter in small letters and "{D}" for its drive alone (Windows); "/" for
// the separator; `cwd` is relative to R.
struct CommandLineCase
{
    const char* what;
    const char* commandLine;
    const char* cwd;
    std::optional<std::pair<const char*, const char*>> expected; // path, shown path
    Systems systems = Systems::All;
};

void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << c.what;
}

class FolderFromCommandLine : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P(FolderFromCommandLine, TakesTheFolderOfAJpegName)
{
    const CommandLineCase& c = GetParam();
    TestFolder folder;
    folder.write("Photos/a.jpg", "x");
    fs::create_directories(folder.path() / "Photos" / "Sub");
    fs::create_directories(folder.path() / "my photos");
    fs::create_directories(folder.path() / pathOf("日本語"));
    folder.write("file", "x");
    folder.enter();
    const fs::path start = fs::canonical(folder.path() / c.cwd);
    fs::current_path(start);

    const QString root = folder.qpath();
    const auto fill = [&](const char* text) {
        return native(QString::fromUtf8(text))
            .replace(QStringLiteral("{R}"), root)
            .replace(QStringLiteral("{r}"), root.left(1).toLower() + root.mid(1))
            .replace(QStringLiteral("{D}"), root.left(2));
    };
    const auto choice = album::folderFromCommandLine(fill(c.commandLine));
    ASSERT_EQ(choice.has_value(), c.expected.has_value());
    if (choice) {
        EXPECT_EQ(choice->path, fill(c.expected->first));
        EXPECT_EQ(choice->shownPath, fill(c.expected->second));
    }
    EXPECT_EQ(fs::current_path(), start) << "the selection itself changes nothing";
}

using Dirs = std::pair<const char*, const char*>;

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderFromCommandLine,
    ::testing::ValuesIn(casesHere<CommandLineCase>(
        {CommandLineCase{"empty", "", ".", std::nullopt},
         CommandLineCase{"existing photo", "{R}/Photos/a.jpg", ".",
                         Dirs{"{R}/Photos", "{R}/Photos"}},
         CommandLineCase{"capital extension", "{R}/Photos/DSC00001.JPG", ".",
                         Dirs{"{R}/Photos", "{R}/Photos"}},
         CommandLineCase{"file that does not exist", "{R}/Photos/nothere.jpg", ".",
                         Dirs{"{R}/Photos", "{R}/Photos"}},
         CommandLineCase{"extension after the first dot", "{R}/Photos/a.b.jpg", ".", std::nullopt},
         CommandLineCase{"mixed case extension", "{R}/Photos/a.Jpg", ".", std::nullopt},
         CommandLineCase{"jpeg", "{R}/Photos/a.jpeg", ".", std::nullopt},
         CommandLineCase{"other file", "{R}/Photos/notes.txt", ".", std::nullopt},
         CommandLineCase{"name without a dot is its own extension", "{R}/Photos/jpg", ".",
                         Dirs{"{R}/Photos", "{R}/Photos"}},
         CommandLineCase{"name JPG without a dot", "{R}/Photos/JPG", ".",
                         Dirs{"{R}/Photos", "{R}/Photos"}},
         CommandLineCase{"folder with blanks", "{R}/my photos/a b.jpg", ".",
                         Dirs{"{R}/my photos", "{R}/my photos"}},
         CommandLineCase{"japanese folder", "{R}/日本語/写真.jpg", ".",
                         Dirs{"{R}/日本語", "{R}/日本語"}},
         CommandLineCase{"deeper folder", "{R}/Photos/Sub/a.jpg", ".",
                         Dirs{"{R}/Photos/Sub", "{R}/Photos/Sub"}},
         // A level that the lookup cannot find adds its separator alone.
         CommandLineCase{"missing folder", "{R}/Missing/a.jpg", ".", Dirs{"{R}/Missing", "{R}/"}},
         CommandLineCase{"missing folders", "{R}/Missing/Deeper/a.jpg", ".",
                         Dirs{"{R}/Missing/Deeper", "{R}//"}},
         CommandLineCase{"a file in place of a folder", "{R}/file/a.jpg", ".",
                         Dirs{"{R}/file", "{R}/"}},
         CommandLineCase{"ends with a separator", "{R}/Photos/", ".", std::nullopt},
         CommandLineCase{"file in the root", "/a.jpg", ".", Dirs{"/", "/"}},
         CommandLineCase{"root photo not accepted", "/a.jpeg", ".", std::nullopt},
         CommandLineCase{"bare name", "a.jpg", "Photos", Dirs{"{R}/Photos", "{R}/Photos"}},
         CommandLineCase{"bare name without a dot", "JPG", "Photos",
                         Dirs{"{R}/Photos", "{R}/Photos"}},
         CommandLineCase{"bare name not accepted", "a.jpeg", "Photos", std::nullopt},
         // A relative path names its folder by the full path: the program
         // leaves the folder it was started in.
         CommandLineCase{"relative path", "Photos/a.jpg", ".", Dirs{"{R}/Photos", "{R}/Photos"}},
         CommandLineCase{"relative deeper", "Photos/Sub/a.jpg", ".",
                         Dirs{"{R}/Photos/Sub", "{R}/Photos/Sub"}},
         CommandLineCase{"relative from here", "./a.jpg", "Photos",
                         Dirs{"{R}/Photos", "{R}/Photos"}},
         CommandLineCase{"relative with steps that stay", "././Photos/./Sub/a.jpg", ".",
                         Dirs{"{R}/Photos/Sub", "{R}/Photos/Sub"}},
         CommandLineCase{"relative upwards", "../Photos/a.jpg", "my photos",
                         Dirs{"{R}/my photos/../Photos", "{R}/my photos/../Photos"},
                         Systems::Posix},
         CommandLineCase{"relative upwards", "../Photos/a.jpg", "my photos",
                         Dirs{"{R}/Photos", "{R}/Photos"}, Systems::Windows},
         // Where case is ignored, each folder is shown as stored; the drive,
         // never looked up, as typed.
         CommandLineCase{"folder in another case", "{r}/photos/a.jpg", ".",
                         Dirs{"{r}/photos", "{r}/Photos"}, Systems::Windows},
         // The bare drive, whose root becomes current.
         CommandLineCase{"file in a drive's root", "{D}/a.jpg", ".", Dirs{"{D}", "{D}"},
                         Systems::Windows},
         // A network share is shown whole, never looked up; the folders below
         // it as far as they are found (none is, on a server that is not there).
         CommandLineCase{"file on a network share", "//server/share/photos/a.jpg", ".",
                         Dirs{"//server/share/photos", "//server/share/"}, Systems::Windows},
         CommandLineCase{"file in a share's root", "//server/share/a.jpg", ".",
                         Dirs{"//server/share", "//server/share"}, Systems::Windows},
         // "C:a.jpg" names a file of the folder that is current on drive C.
         CommandLineCase{"drive without a separator", "{D}a.jpg", "Photos", std::nullopt,
                         Systems::Windows}})),
    CaseName());

// The current directory removed under the program: a relative line is
// taken as typed (making it absolute went round without end).
TEST(FolderFromCommandLine, ARelativeLineWithoutACurrentDirectoryIsTakenAsTyped)
{
    if (onWindows)
        GTEST_SKIP() << "Windows keeps a current directory from being removed";
    TestFolder folder;
    folder.enter();
    fs::create_directory(folder.path() / "gone");
    fs::current_path(folder.path() / "gone");
    fs::remove(folder.path() / "gone");
    const auto choice = album::folderFromCommandLine(QStringLiteral("./a.jpg"));
    fs::current_path(folder.path());
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->path, QStringLiteral("."));
}

// A folder typed in its short 8.3 form is shown by its long name, at every
// level; the path to change into stays as typed.
TEST(FolderFromCommandLine, ShowsShortNamesLong)
{
    TestFolder folder;
    fs::create_directories(folder.path() / "my photos" / "Summer Holidays");
    const auto shortForm = shortPath(folder.path() / "my photos" / "Summer Holidays");
    if (!shortForm)
        GTEST_SKIP() << "the file system keeps no short names";
    const QString typed = platform::fromPath(*shortForm);
    ASSERT_FALSE(typed.endsWith(QStringLiteral("Summer Holidays")));

    const auto choice =
        album::folderFromCommandLine(typed + platform::separator + QStringLiteral("DSC00001.JPG"));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->path, typed);
    EXPECT_EQ(choice->shownPath,
              native(folder.qpath() + QStringLiteral("/my photos/Summer Holidays")));
}

struct DialogCase
{
    const char* what;
    platform::OpenFileChoice chosen;   // "/" for the separator
    std::optional<const char*> folder; // both the path and the shown path
    Systems systems = Systems::All;
};

void PrintTo(const DialogCase& c, std::ostream* os)
{
    *os << c.what;
}

class FolderFromDialog : public ::testing::TestWithParam<DialogCase>
{
};

TEST_P(FolderFromDialog, TakesTheFolderOfTheChosenFile)
{
    const platform::OpenFileChoice& chosen = GetParam().chosen;
    const auto choice = album::folderFromDialog({native(chosen.fullPath), chosen.fileTitle});
    ASSERT_EQ(choice.has_value(), GetParam().folder.has_value());
    if (choice) {
        EXPECT_EQ(choice->path, native(QString::fromUtf8(*GetParam().folder)));
        EXPECT_EQ(choice->shownPath, native(QString::fromUtf8(*GetParam().folder)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderFromDialog,
    ::testing::ValuesIn(casesHere<DialogCase>(
        {DialogCase{"cancelled", {}, std::nullopt},
         DialogCase{"no file title", {"/pics/x.jpg", ""}, std::nullopt},
         DialogCase{"no full path", {"", "x.jpg"}, std::nullopt},
         DialogCase{"normal", {"/pics/x.jpg", "x.jpg"}, "/pics"},
         DialogCase{
             "deeper", {"/home/user/my photos/日本.JPG", "日本.JPG"}, "/home/user/my photos"},
         DialogCase{"file in the root", {"/x.jpg", "x.jpg"}, "/"},
         DialogCase{"any extension", {"/pics/notes.txt", "notes.txt"}, "/pics"},
         DialogCase{"other drive", {"D:/pics/x.jpg", "x.jpg"}, "D:/pics", Systems::Windows},
         DialogCase{"file in a drive's root", {"D:/x.jpg", "x.jpg"}, "D:", Systems::Windows}})),
    CaseName());

// What is dropped on the window, in a folder F that holds
//   F/x.jpg, F/notes.txt, F/sub/
// "{F}" stands for F's absolute path; an item with "://" is a web address,
// any other a path on this computer.
struct DropCase
{
    const char* what;
    QStringList items;
    std::optional<const char*> folder; // both the path and the shown path
    Systems systems = Systems::All;
};

void PrintTo(const DropCase& c, std::ostream* os)
{
    *os << c.what;
}

class FolderFromDrop : public ::testing::TestWithParam<DropCase>
{
};

TEST_P(FolderFromDrop, OpensTheFirstItemAsTheOpenDialogWould)
{
    const DropCase& c = GetParam();
    TestFolder folder;
    folder.write("x.jpg", "x");
    folder.write("notes.txt", "x");
    fs::create_directories(folder.path() / "sub");
    const auto fill = [&](QString text) {
        return text.replace(QStringLiteral("{F}"), folder.qpath());
    };
    QList<QUrl> urls;
    for (const QString& item : c.items)
        urls.append(item.contains(QStringLiteral("://")) ? QUrl(item)
                                                         : QUrl::fromLocalFile(fill(item)));

    const auto opened = album::folderFromDrop(urls);

    EXPECT_EQ(album::isLocalDrop(urls), c.folder.has_value());
    ASSERT_EQ(opened.has_value(), c.folder.has_value());
    if (opened) {
        const QString expected = native(fill(QString::fromUtf8(*c.folder)));
        EXPECT_EQ(opened->path, expected);
        EXPECT_EQ(opened->shownPath, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderFromDrop,
    ::testing::ValuesIn(casesHere<DropCase>(
        {DropCase{"a photo", {"{F}/x.jpg"}, "{F}"},
         DropCase{"a file that is no JPEG", {"{F}/notes.txt"}, "{F}"},
         DropCase{"a folder", {"{F}/sub"}, "{F}/sub"},
         DropCase{"a folder with a closing slash", {"{F}/sub/"}, "{F}/sub"},
         DropCase{"a path through dots", {"{F}/sub/../x.jpg"}, "{F}"},
         DropCase{"a file that is not there", {"{F}/missing.jpg"}, "{F}"},
         DropCase{"several: the first a photo", {"{F}/x.jpg", "{F}/sub"}, "{F}"},
         DropCase{"several: the first a folder", {"{F}/sub", "{F}/x.jpg"}, "{F}/sub"},
         DropCase{
             "a file first, then a web address", {"{F}/x.jpg", "https://example.com/y.jpg"}, "{F}"},
         DropCase{"the root folder", {"/"}, "/", Systems::Posix},
         DropCase{"nothing", {}, std::nullopt},
         DropCase{"a web address", {"https://example.com/photos/y.jpg"}, std::nullopt},
         DropCase{"a web address first, then a file",
                  {"https://example.com/y.jpg", "{F}/x.jpg"},
                  std::nullopt}})),
    CaseName());

} // namespace
