// The album where the camera wrote the photos: an exFAT memory card mounted
// through FUSE (exfat-fuse), which ignores case and gives each spelling of a
// name a file number of its own. Needs root, /dev/fuse, a loop device and the
// tools of exfat-fuse and exfatprogs; skipped where any is missing.

#include "album/album.h"
#include "album/album_export.h"
#include "album_fixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <sys/mount.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs a shell command; its output, or nothing when it fails.
std::optional<std::string> run(const std::string& command)
{
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::string output;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        output += buffer.data();
    if (::pclose(pipe) != 0)
        return std::nullopt;
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// A fresh 16 MB exFAT card image in `folder`, mounted at `folder`/card
// through FUSE for the life of the object.
class ExfatCard
{
public:
    explicit ExfatCard(const fs::path& folder) : mountPoint_(folder / "card")
    {
        if (geteuid() != 0) {
            why_ = "attaching a loop device and mounting need root";
            return;
        }
        if (!fs::exists("/dev/fuse")) {
            why_ = "no /dev/fuse";
            return;
        }
        if (!run("command -v mkfs.exfat && command -v mount.exfat-fuse && command -v losetup")) {
            why_ = "mkfs.exfat, mount.exfat-fuse or losetup missing (exfatprogs, exfat-fuse)";
            return;
        }
        const fs::path image = folder / "card.img";
        fs::create_directory(mountPoint_);
        if (!run("truncate -s 16M '" + image.string() + "' && mkfs.exfat '" + image.string() +
                 "'")) {
            why_ = "mkfs.exfat failed";
            return;
        }
        const auto device = run("losetup --find --show '" + image.string() + "'");
        if (!device) {
            why_ = "no loop device";
            return;
        }
        const auto mounted = run("mount.exfat-fuse " + *device + " '" + mountPoint_.string() + "'");
        // The card's daemon holds the device: it goes when the daemon ends.
        run("losetup --detach " + *device);
        if (!mounted) {
            why_ = "mount.exfat-fuse failed";
            return;
        }
        mounted_ = true;
    }
    ~ExfatCard()
    {
        // Lazily: the process may still be inside the card.
        if (mounted_ && umount2(mountPoint_.c_str(), 0) != 0)
            umount2(mountPoint_.c_str(), MNT_DETACH);
    }
    ExfatCard(const ExfatCard&) = delete;
    ExfatCard& operator=(const ExfatCard&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const fs::path& path() const { return mountPoint_; }

private:
    fs::path mountPoint_;
    bool mounted_ = false;
    std::string why_;
};

TEST(MemoryCard, NamesAreLoweredInPlaceAndTheAlbumExports)
{
    TestFolder root;
    TestFolder program;
    program.write("def_list.txt", albumTemplate());
    root.enter(); // and back again at the end, out of the card
    const ExfatCard card(root.path());
    if (!card.mounted())
        GTEST_SKIP() << card.why();
    const std::vector<std::string> names{"DSC00001.JPG", "Img2.Jpg", "写真.JPG", "done.jpg"};
    const std::vector<std::string> lowered{"dsc00001.jpg", "img2.jpg", "写真.jpg", "done.jpg"};
    int minute = 0;
    for (const std::string& name : names)
        root.write("card/" + name, QByteArray::fromStdString(name),
                   localTime(2004, 5, 16, 9, minute++));

    album::Album album;
    const QString cardPath = QString::fromStdString(card.path().string());
    ASSERT_EQ(album.open({cardPath, cardPath}), album::Album::OpenResult::Opened);
    ASSERT_EQ(albumNames(album), names);

    const std::optional<QString> notRenamed = album.lowerCaseFileNames();
    EXPECT_FALSE(notRenamed) << notRenamed->toStdString();

    EXPECT_EQ(albumNames(album), lowered);
    std::vector<std::string> listed = lowered;
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(entries(card.path()), listed);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(root.read("card/" + lowered[i]).toStdString(), names[i]) << lowered[i];

    // The copies are named on the card as the photos were.
    RecordingDialogs dialogs;
    album::exportAlbum(album.photos(), album.folderPath(), cardPath, program.path(), dialogs);
    EXPECT_EQ(dialogs.messages.back().text, cardPath + createdText);
    listed.push_back("index.html");
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(entries(card.path() / "showcase"), listed);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(root.read("card/showcase/" + lowered[i]).toStdString(), names[i]) << lowered[i];
}

} // namespace
