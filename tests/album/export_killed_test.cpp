// The export killed half way through a copy (SIGKILL, as at a logout or by a
// user): no cleanup runs, and still nothing that carries a photo's name is
// less than the whole photo.

#include "album/album_export.h"
#include "album_fixture.h"
#include "photo/photo_location.h"
#include "platform/date_text.h"
#include "support/case_name.h"
#include "support/jpeg_bytes.h"
#include "support/test_pictures.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

constexpr int megabyte = 1024 * 1024;

struct KillCase
{
    const char* what;
    std::vector<std::pair<std::string, int>> photos; // name, size in MB
    int killedAtMegabytes;                           // into the first photo at least that big
    std::vector<std::string> showcase; // its entries afterwards, the copy under way first
    bool withPosition = false;         // the photos carry one, which the copies leave out
};

void PrintTo(const KillCase& c, std::ostream* os)
{
    *os << c.what;
}

// Stops the process with SIGKILL as soon as it writes past `bytes` into any
// file: the file size limit raises SIGXFSZ in the middle of the copy.
void killWhenAFileExceeds(rlim_t bytes)
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGXFSZ, [](int) { std::raise(SIGKILL); });
    const rlimit size{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &size);
}

// A name of 244 bytes: its temporary is cut to the 255 bytes that a name may
// have, before the character that would not fit whole.
std::string longName()
{
    std::string name;
    for (int i = 0; i < 80; ++i)
        name += "あ";
    return name + ".JPG";
}

// What the export makes of `photo`: without its position, where it has one.
QByteArray copyOf(const QByteArray& photo)
{
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(photo.data()),
                          static_cast<std::size_t>(photo.size()));
    const auto head = photo::withoutLocation(bytes);
    if (!head)
        return photo;
    return QByteArray(reinterpret_cast<const char*>(head->bytes.data()),
                      static_cast<qsizetype>(head->bytes.size())) +
           photo.mid(static_cast<qsizetype>(head->replaced));
}

class ExportKilledDeathTest : public ::testing::TestWithParam<KillCase>
{
};

TEST_P(ExportKilledDeathTest, LeavesWholeCopiesAndARecognisableTemporary)
{
    const KillCase& c = GetParam();
    TestFolder work;
    TestFolder program;
    program.write("def_list.txt", albumTemplate());
    std::vector<album::Photo> photos;
    std::time_t mtime = localTime(2004, 5, 16, 9);
    for (const auto& [name, size] : c.photos) {
        QByteArray bytes(size * megabyte, '\0');
        for (qsizetype i = 0; i < bytes.size(); i += 4096)
            bytes[i] = static_cast<char>(i / 4096 + name[0]);
        if (c.withPosition) {
            bytes = withPosition(QByteArray("\xFF\xD8", 2) + bytes.mid(2));
            ASSERT_NE(copyOf(bytes), bytes);
        }
        work.write(name, bytes, mtime);
        photos.push_back(
            {QString::fromStdString(name), platform::oleDateFromTime(mtime), QString(), true});
        mtime += 60;
    }
    work.enter();
    RecordingDialogs dialogs;

    EXPECT_EXIT(
        {
            killWhenAFileExceeds(static_cast<rlim_t>(c.killedAtMegabytes) * megabyte);
            album::exportAlbum(photos, work.qpath(), QStringLiteral("/photos"), program.path(),
                               dialogs);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    EXPECT_EQ(entries(work.path() / "showcase"), c.showcase);
    for (const std::string& name : c.showcase) {
        const fs::path copy = work.path() / "showcase" / name;
        const std::string suffix = ".miramido-partial";
        if (name.ends_with(suffix)) {
            // Whatever it holds is the start of its photo, never anything else.
            const std::string photo = name.substr(0, name.size() - suffix.size());
            const QByteArray partial = work.read("showcase/" + name);
            if (fs::exists(work.path() / photo)) { // a name cut short names no photo
                EXPECT_EQ(partial, copyOf(work.read(photo)).left(partial.size())) << name;
            }
            continue;
        }
        EXPECT_EQ(work.read("showcase/" + name), copyOf(work.read(name))) << name;
        EXPECT_EQ(fs::last_write_time(copy), fs::last_write_time(work.path() / name)) << name;
    }
    EXPECT_EQ(fs::file_size(work.path() / "showcase" / c.showcase.front()),
              static_cast<std::uintmax_t>(c.killedAtMegabytes) * megabyte)
        << "the copy under way holds what was copied until the kill";
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ExportKilledDeathTest,
    ::testing::Values(KillCase{"in the first photo",
                               {{"BIG1.JPG", 24}, {"small.jpg", 1}},
                               8,
                               {"BIG1.JPG.miramido-partial"}},
                      // Whole copies wait under their temporary names until all
                      // of them are on the disk.
                      KillCase{"in a photo after whole ones",
                               {{"small.jpg", 1}, {"写真.jpg", 2}, {"big2.jpg", 24}},
                               16,
                               {"big2.jpg.miramido-partial", "small.jpg.miramido-partial",
                                "写真.jpg.miramido-partial"}},
                      KillCase{"in a photo after whole ones, photos with a position",
                               {{"small.jpg", 1}, {"big2.jpg", 24}},
                               16,
                               {"big2.jpg.miramido-partial", "small.jpg.miramido-partial"},
                               true},
                      KillCase{"in a photo with a long name",
                               {{longName(), 12}},
                               4,
                               {longName().substr(0, 79 * 3) + ".miramido-partial"}}),
    CaseName());

} // namespace
