// The export on a work folder that runs out of room: a small tmpfs mounted
// over the test folder. Needs root; skipped otherwise.

#include "album/album_export.h"
#include "album/message_titles.h"
#include "album_fixture.h"
#include "platform/date_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using Message = ScriptedDialogs::Message;

const QString shownFolder = QStringLiteral("/mnt/photos");

// A tmpfs over `folder` for the life of the object.
class SmallDisk
{
public:
    SmallDisk(const fs::path& folder, const std::string& options) : folder_(folder)
    {
        if (geteuid() != 0) {
            why_ = "mounting a small tmpfs needs root";
            return;
        }
        if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk()
    {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    fs::path folder_;
    bool mounted_ = false;
    std::string why_;
};

// Writes until the file system refuses.
void fill(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const int error = errno;
    ::close(fd);
    ASSERT_EQ(error, ENOSPC);
}

void expectFailedAfterFirstMessage(const RecordingDialogs& dialogs)
{
    EXPECT_EQ(dialogs.messages,
              (std::vector<Message>{{shownFolder + willCreateText, messageTitle}, failedMessage}));
    EXPECT_TRUE(dialogs.openedDocuments.isEmpty());
}

TEST(ExportOnFullDisk, CopyThatRunsOutOfRoomFails)
{
    TestFolder work;
    TestFolder program;
    program.write("def_list.txt", albumTemplate());
    // 16 pages: three 3-page photos and two copies fit, the third copy not.
    SmallDisk disk(work.path(), "size=64k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    std::vector<album::Photo> photos;
    for (const std::string name : {"a.jpg", "b.jpg", "c.jpg"}) {
        work.write(name, QByteArray(12 * 1024, name[0]), localTime(2004, 5, 16, 9));
        photos.push_back({QString::fromStdString(name),
                          platform::oleDateFromTime(localTime(2004, 5, 16, 9)), QString(), true});
    }
    work.enter();
    RecordingDialogs dialogs;

    album::exportAlbum(photos, work.qpath(), shownFolder, program.path(), dialogs);

    expectFailedAfterFirstMessage(dialogs);
    EXPECT_TRUE(dialogs.inputBoxes.empty());
    // The copies made before the failing one, whole; nothing of the third.
    EXPECT_EQ(entries(work.path() / "showcase"), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    EXPECT_EQ(work.read("showcase/a.jpg"), work.read("a.jpg"));
    EXPECT_EQ(work.read("showcase/b.jpg"), work.read("b.jpg"));
}

TEST(ExportOnFullDisk, PageThatCannotBeCreatedFails)
{
    TestFolder work;
    TestFolder program;
    program.write("def_list.txt", albumTemplate());
    // Inodes for the root, four photos, showcase and three copies: none left
    // for the page.
    SmallDisk disk(work.path(), "size=1m,nr_inodes=9");
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    writeAlbumPhotos(work);
    work.enter();
    RecordingDialogs dialogs;

    album::exportAlbum(albumPhotoList(), work.qpath(), shownFolder, program.path(), dialogs);

    expectFailedAfterFirstMessage(dialogs);
    EXPECT_TRUE(dialogs.inputBoxes.empty());
    EXPECT_EQ(entries(work.path() / "showcase"),
              (std::vector<std::string>{"DSC0001.JPG", "dsc0004.jpg", "海 1.jpg"}));
}

TEST(ExportOnFullDisk, PageThatCannotBeWrittenFails)
{
    TestFolder work;
    TestFolder program;
    program.write("def_list.txt", albumTemplate());
    SmallDisk disk(work.path(), "size=64k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    writeAlbumPhotos(work);
    work.enter();
    RecordingDialogs dialogs;
    dialogs.inputAnswers.push_back(albumTitle);
    // The disk fills up while the title prompt is open.
    dialogs.atPrompt = [&work] { fill(work.path() / "filler"); };

    album::exportAlbum(albumPhotoList(), work.qpath(), shownFolder, program.path(), dialogs);

    expectFailedAfterFirstMessage(dialogs);
    EXPECT_EQ(dialogs.inputBoxes.size(), 1u);
    // Whatever reached the disk is the start of the page, never all of it.
    const std::string page = bytesOf(work.read("showcase/index.html"));
    const std::string whole = expectedPage(albumTitleAnsi);
    EXPECT_LT(page.size(), whole.size());
    EXPECT_EQ(page, whole.substr(0, page.size()));
}

} // namespace
