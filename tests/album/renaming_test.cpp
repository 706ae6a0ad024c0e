// Lower-case renaming in the album: its photos and the files on disk. The
// window's part (name label, messages, a rename that fails) is in
// tests/window/renaming_test.cpp.

#include "album/album.h"
#include "album_fixture.h"
#include "photo/picture.h"
#include "platform/native_names.h"
#include "support/jpeg_bytes.h"
#include "support/test_folder.h"
#include "support/test_pictures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct LowerCaseCase
{
    const char* what;
    std::vector<std::string> names; // album order
    std::vector<std::string> lowered;
    Systems systems = Systems::All;
};

void PrintTo(const LowerCaseCase& c, std::ostream* os)
{
    *os << c.what;
}

class LowerCaseNames : public ::testing::TestWithParam<LowerCaseCase>
{
};

TEST_P(LowerCaseNames, RenamesOnDiskAndInTheAlbum)
{
    const LowerCaseCase& c = GetParam();
    TestFolder folder;
    int minute = 0;
    for (const std::string& name : c.names) {
        // Each file holds its first name, so a swap of contents would show.
        folder.write(name, QByteArray::fromStdString(name), localTime(2004, 5, 16, 9, minute++));
    }
    folder.enter();
    album::Album album;
    ASSERT_EQ(album.open(workFolder(folder)), album::Album::OpenResult::Opened);
    ASSERT_EQ(albumNames(album), c.names);
    // A comment on every photo, every other one left out; the last one shown.
    for (std::size_t i = 0; i < c.names.size(); ++i) {
        album.storeCurrent(QString::number(i), i % 2 == 0);
        album.moveToNext();
    }
    const std::vector<album::Photo> before(album.photos().begin(), album.photos().end());
    const int currentBefore = album.currentIndex();
    ASSERT_EQ(currentBefore, album.count() - 1);

    EXPECT_FALSE(album.lowerCaseFileNames().has_value());

    EXPECT_EQ(albumNames(album), c.lowered);
    std::vector<std::string> sorted = c.lowered;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(entries(folder.path()), sorted);
    ASSERT_EQ(album.count(), static_cast<int>(before.size()));
    for (std::size_t i = 0; i < c.names.size(); ++i) {
        const album::Photo& photo = album.photos()[i];
        EXPECT_EQ(folder.read(c.lowered[i]).toStdString(), c.names[i]);
        EXPECT_EQ(photo.modified, before[i].modified);
        EXPECT_EQ(photo.comment, before[i].comment);
        EXPECT_EQ(photo.included, before[i].included);
    }
    EXPECT_EQ(album.currentIndex(), currentBefore);
}

// Names of bytes that are not UTF-8 are a POSIX system's; on Windows every
// name is Unicode text.
INSTANTIATE_TEST_SUITE_P(
    Cases, LowerCaseNames,
    ::testing::ValuesIn(casesHere<LowerCaseCase>(
        {LowerCaseCase{"capitals_and_extension",
                       {"DSC00001.JPG", "DSC00002.JPG"},
                       {"dsc00001.jpg", "dsc00002.jpg"}},
         LowerCaseCase{
             "album_order_kept", {"b.JPG", "A.jpg", "Ca.Jpg"}, {"b.jpg", "a.jpg", "ca.jpg"}},
         LowerCaseCase{"full_width_letters", {"ＡＢＣ.JPG"}, {"ａｂｃ.jpg"}},
         LowerCaseCase{"accented_letters", {"ÄPFEL É.JPG"}, {"äpfel é.jpg"}},
         LowerCaseCase{"nothing_to_lower",
                       {"写真.jpg", "dsc1.jpg", "123 (2).jpg"},
                       {"写真.jpg", "dsc1.jpg", "123 (2).jpg"}},
         LowerCaseCase{"japanese_name_capital_extension", {"写真.JPG"}, {"写真.jpg"}},
         LowerCaseCase{"greek_capitals", {"ΑΒΓ.JPG"}, {"αβγ.jpg"}},
         // Latin-1 "Ä" is no UTF-8; as CP932 it is the half-width katakana ﾄ.
         LowerCaseCase{"byte_that_is_no_utf8", {"\xC4PFEL.JPG"}, {"\xC4pfel.jpg"}, Systems::Posix},
         // Names in CP932, as Windows and cameras write them: a second byte
         // that looks like a capital letter is part of its character.
         LowerCaseCase{"cp932_katakana",
                       {"\x83\x41\x83\x8B\x83\x6F\x83\x80.JPG"}, // アルバム
                       {"\x83\x41\x83\x8B\x83\x6F\x83\x80.jpg"},
                       Systems::Posix},
         LowerCaseCase{"cp932_full_width_and_greek_capitals",
                       {"\x82\x60\x82\x61\x83\x9F\x95\x5C.JPG"}, // ＡＢΑ表
                       {"\x82\x81\x82\x82\x83\xBF\x95\x5C.jpg"},
                       Systems::Posix},
         // 褜 has two codes (ED 41, FA 5D); the one the name uses stays, and
         // its second byte is no capital A.
         LowerCaseCase{"cp932_character_with_two_codes",
                       {"\xED\x41"
                        "Dsc.JPG"},
                       {"\xED\x41"
                        "dsc.jpg"},
                       Systems::Posix},
         // Neither UTF-8 nor CP932: no lowering can be trusted.
         LowerCaseCase{"neither_utf8_nor_cp932",
                       {"CAF\xE9.JPG", "\xFF\xFERAW.JPG", "CUT\x83.JPG"},
                       {"CAF\xE9.JPG", "\xFF\xFERAW.JPG", "CUT\x83.JPG"},
                       Systems::Posix}})),
    [](const auto& info) { return std::string(info.param.what); });

TEST(LowerCaseNamesUnchanged, IssueNoRename)
{
    // The photo already in lower case has no file any more; renaming it would
    // fail, so no rename may be issued for it.
    TestFolder folder;
    folder.write("gone.jpg", "gone", localTime(2004, 5, 16, 9, 0));
    folder.write("B.JPG", "b", localTime(2004, 5, 16, 9, 1));
    folder.enter();
    album::Album album;
    ASSERT_EQ(album.open(workFolder(folder)), album::Album::OpenResult::Opened);
    ASSERT_EQ(albumNames(album), (std::vector<std::string>{"gone.jpg", "B.JPG"}));
    fs::remove(folder.path() / "gone.jpg");

    EXPECT_FALSE(album.lowerCaseFileNames().has_value());
    EXPECT_EQ(albumNames(album), (std::vector<std::string>{"gone.jpg", "b.jpg"}));
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"b.jpg"});
}

#ifndef _WIN32
// On a disk that ignores letter case a new spelling is made in two steps,
// through a temporary name that holds the new one: a kill or a power cut
// between them leaves the photo under that name. The next opening finishes
// the renaming where the name is free; where it is taken, the photo stays
// listed under the temporary name.
TEST(LowerCaseNamesCutShort, AreFinishedWhenTheFolderOpensAgain)
{
    TestFolder folder;
    folder.write(".miramido-rename-dsc00001.jpg", "one", localTime(2004, 5, 16, 9, 0));
    folder.write(".miramido-rename-dsc00002.jpg", "two, cut short", localTime(2004, 5, 16, 9, 1));
    folder.write("dsc00002.jpg", "two, another file", localTime(2004, 5, 16, 9, 2));
    album::Album album;
    ASSERT_EQ(album.open(workFolder(folder)), album::Album::OpenResult::Opened);
    EXPECT_EQ(albumNames(album),
              (std::vector<std::string>{"dsc00001.jpg", ".miramido-rename-dsc00002.jpg",
                                        "dsc00002.jpg"}));
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{".miramido-rename-dsc00002.jpg",
                                                                "dsc00001.jpg", "dsc00002.jpg"}));
    EXPECT_EQ(folder.read("dsc00001.jpg"), "one");
}
#endif

// The window prepares a neighbour's picture while the user renames: the
// file held open for its decode, just as the decoder holds it, is renamed
// all the same, on every system.
TEST(RenamingWhileDecoding, RenamesThePhotoThatIsOpenForItsPicture)
{
    TestFolder folder;
    const QByteArray photo = withExifThumbnail(encodeImage(redLeftBlueRight(640, 480)), 1,
                                               encodeImage(redLeftBlueRight(64, 32)));
    folder.write("A.JPG", photo, localTime(2004, 5, 16, 9, 0, 0));
    folder.write("B.JPG", photo, localTime(2004, 5, 16, 9, 0, 1));
    album::Album album;
    ASSERT_EQ(album.open(workFolder(folder)), album::Album::OpenResult::Opened);

    // The thumbnail comes once the file is open and its head read; the
    // decode of the picture goes on after it.
    std::optional<std::optional<QString>> notRenamed;
    photo::PictureLoadOptions options;
    options.thumbnailReady = [&](const QImage&) { notRenamed = album.lowerCaseFileNames(); };
    const photo::StampedPicture loaded =
        photo::loadStampedPicture(album.filePath(1), QSize(64, 48), options);

    ASSERT_TRUE(notRenamed) << "renamed while the photo was open";
    EXPECT_EQ(*notRenamed, std::nullopt);
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    EXPECT_FALSE(loaded.picture.isNull()) << "the open file is read to its end";
}

} // namespace
