// The start-up selection on arbitrary command lines, against a small tree of
// folders with awkward names. Arguments are separated by NUL bytes, as the
// system hands them over; bytes that are not UTF-8 stay as raw bytes.

#include "album/work_folder.h"
#include "fuzz_check.h"
#include "platform/files.h"
#include "platform/native_names.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Set once by LLVMFuzzerInitialize and read by removeTree at exit; the folder it names is also the
// current directory while inputs run.
std::filesystem::path tree;

void removeTree()
{
    // The error code keeps a failed removal from throwing, which in an exit handler would end the
    // process through std::terminate.
    std::error_code error;
    std::filesystem::remove_all(tree, error);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // mkdtemp writes the chosen name over the six X's, so it needs this writable string, and tree
    // is taken from it only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "miramido-fuzz-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    tree = pattern;
    for (const char* folder : {"a/b/c", "A/B", "写真/2004", "sp ace/\"q\"", "x.jpg/y", "#%&/%41",
                               "\xFF\xFE/\x82\xA0", "🎉"})
        std::filesystem::create_directories(tree / folder);
    // A link to itself, which can never be resolved; "a/up" leads back to the top of the tree and
    // "dangling" to nothing.
    std::filesystem::create_symlink("loop", tree / "loop");
    std::filesystem::create_directory_symlink("..", tree / "a/up");
    std::filesystem::create_symlink("missing", tree / "dangling");
    std::FILE* photo = std::fopen((tree / "a/p.jpg").c_str(), "w");
    if (photo != nullptr)
        std::fclose(photo);
    std::atexit(removeTree);
    if (chdir(tree.c_str()) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    QStringList arguments;
    for (std::size_t start = 0;;) {
        // For "a", NUL, "b" the first pass takes "a" and sets start to 2; the second finds no NUL
        // and takes "b". Empty input still gives one empty argument.
        const std::size_t end = bytes.find('\0', start);
        arguments.append(platform::nameFromNative(bytes.substr(start, end - start)));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    const QString line = album::commandLineFromArguments(arguments);
    const auto choice = album::folderFromCommandLine(line);
    if (!choice)
        return 0;

    const QString& work = choice->path;
    const QString& shown = choice->shownPath;
    check(!work.isEmpty() && !shown.isEmpty(), "a chosen folder has a name");
    if (!line.contains(QLatin1Char('/'))) {
        check(work == platform::currentDirectory() && shown == work, "a bare name means here");
        check(album::hasJpegExtension(line), "a bare name is a JPEG's");
        return 0;
    }
    check(work.count(QLatin1Char('/')) == shown.count(QLatin1Char('/')),
          "the shown folder has the same levels");
    // The root already ends in the slash that the prefix check below appends, so it is settled
    // here.
    if (work == QLatin1String("/")) {
        check(line.startsWith(QLatin1Char('/')), "the root only for a path from the root");
        return 0;
    }
    // A relative line names a file below the current directory; its steps
    // that stay where they are ("./") are left out.
    QString full = line;
    if (!line.startsWith(QLatin1Char('/'))) {
        full = platform::currentDirectory() + QLatin1Char('/') + line;
        // One replace does not look again at what it has just written: "/t/././p.jpg" becomes
        // "/t/./p.jpg" and needs a second pass.
        while (full.contains(QLatin1String("/./")))
            full.replace(QLatin1String("/./"), QLatin1String("/"));
    }
    // With the slash appended, "/t/a" does not pass as the folder of "/t/ab/p.jpg".
    check(full.startsWith(work + QLatin1Char('/')), "the folder is the line's own");
    check(album::hasJpegExtension(full.mid(work.size() + 1)), "the rest names a JPEG");
    return 0;
}
