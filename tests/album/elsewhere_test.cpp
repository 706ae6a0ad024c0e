// The album's file work goes by the work folder's path. A current directory
// that changes after the opening (a dialog, another part of the system) and
// holds photos of the same names is never touched; a folder named relative
// to the current directory is the one that was meant at the opening.

#include "album/album.h"
#include "album/album_export.h"
#include "album_fixture.h"
#include "platform/files.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(CurrentDirectoryElsewhere, RenameAndExportChangeTheWorkFolderOnly)
{
    TestFolder start;
    fs::create_directory(start.path() / "photos");
    TestFolder decoy;
    TestFolder program;
    program.write("def_list.txt", albumTemplate());
    for (const std::string name : {"A.JPG", "B.JPG"}) {
        start.write("photos/" + name, QByteArray::fromStdString("work " + name),
                    localTime(2004, 5, 16, 9, 0, name[0] - 'A'));
        decoy.write(name, QByteArray::fromStdString("decoy " + name),
                    localTime(2004, 5, 16, 9, 0, name[0] - 'A'));
    }
    start.enter();
    album::Album album;
    ASSERT_EQ(album.open({QStringLiteral("photos"), QStringLiteral("photos")}),
              album::Album::OpenResult::Opened);
    const QString work = platform::pathInFolder(start.qpath(), QStringLiteral("photos"));
    EXPECT_EQ(album.folderPath(), work);
    decoy.enter();
    const auto decoyBefore = snapshot(decoy.path());

    EXPECT_EQ(album.lowerCaseFileNames(), std::nullopt);
    RecordingDialogs dialogs;
    dialogs.inputAnswers.push_back(albumTitle);
    album::exportAlbum(album.photos(), album.folderPath(), album.folder().shownPath, program.path(),
                       dialogs);

    EXPECT_EQ(snapshot(decoy.path()), decoyBefore);
    EXPECT_EQ(entries(start.path() / "photos"),
              (std::vector<std::string>{"a.jpg", "b.jpg", "showcase"}));
    EXPECT_EQ(entries(start.path() / "photos" / "showcase"),
              (std::vector<std::string>{"a.jpg", "b.jpg", "index.html"}));
    EXPECT_EQ(start.read("photos/showcase/a.jpg"), QByteArray("work A.JPG"));
    EXPECT_EQ(album.filePath(1), platform::pathInFolder(work, QStringLiteral("b.jpg")));
    EXPECT_EQ(dialogs.openedDocuments,
              QStringList{platform::pathInFolder(platform::pathInFolder(work, "showcase"),
                                                 QStringLiteral("index.html"))});
}

} // namespace
