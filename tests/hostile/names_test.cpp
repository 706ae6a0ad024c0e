// Folders and photos whose names hold characters that break naive code:
// markup and URL characters, Japanese, an emoji, bytes that are not UTF-8.
// Every photo is listed, shown, copied, renamed and linked from the page.

#include "album/work_folder.h"
#include "hostile_support.h"
#include "platform/files.h"
#include "platform/native_names.h"
#include "support/case_name.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using hostile::Shown;

struct PhotoName
{
    std::string name;    // as the camera or the user left it
    std::string lowered; // after the lower-case renaming
};

// In the order of their times.
const std::vector<PhotoName> photoNames{
    {"Sp Ace.JPG", "sp ace.jpg"},
    {"Q\"uote.JPG", "q\"uote.jpg"},
    {"#Hash.JPG", "#hash.jpg"},
    {"Pct%41.JPG", "pct%41.jpg"},
    {"100%.JPG", "100%.jpg"},
    {"A&amp;B.JPG", "a&amp;b.jpg"},
    {"<Lt>'Gt'.JPG", "<lt>'gt'.jpg"},
    {"Q?Mark.JPG", "q?mark.jpg"},
    {"Back\\Slash.JPG", "back\\slash.jpg"},
    {"Tab\tName.JPG", "tab\tname.jpg"},
    {"Line\nBreak.JPG", "line\nbreak.jpg"},
    {"写真Ä.JPG", "写真ä.jpg"},
    {"Ｆｕｌｌ.JPG", "ｆｕｌｌ.jpg"},
    {"波〜Minus−.JPG", "波〜minus−.jpg"}, // CP932 gives these back as ～ and －
    {"😀Emoji.JPG", "😀emoji.jpg"},
    {"💀Low half DC80.JPG", "💀low half dc80.jpg"},     // U+1F480: D83D DC80
    {"\xFF\xFERaw.JPG", "\xFF\xFERaw.JPG"},           // neither UTF-8 nor CP932: left as it is
    {"Cut\xE5\x86.JPG", "cut\xE5\x86.jpg"},           // a UTF-8 character cut short, whole in CP932
    {" Lead and Trail .JPG", " lead and trail .jpg"}, // a browser strips a leading space
};

struct FolderCase
{
    const char* what;
    std::string folder; // bytes
};

void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.what;
}

QString native(const std::string& bytes)
{
    return platform::nameFromNative(bytes);
}

class HostileNames : public ::testing::TestWithParam<FolderCase>
{
protected:
    // The folder with every photo in it, each a different small picture.
    std::filesystem::path fill(const TestFolder& root)
    {
        const std::filesystem::path folder = root.path() / GetParam().folder;
        std::filesystem::create_directories(folder);
        const std::time_t t0 = localTime(2004, 5, 16, 9, 0, 0);
        for (std::size_t i = 0; i < photoNames.size(); ++i) {
            const QByteArray bytes =
                encodeImage(hostile::noisyPicture(48, 32, static_cast<unsigned>(i)), "JPEG");
            root.write((std::filesystem::path(GetParam().folder) / photoNames[i].name).native(),
                       bytes, t0 + static_cast<std::time_t>(i) * 60);
        }
        return folder;
    }
};

TEST_P(HostileNames, EveryPhotoIsListedShownCopiedLinkedAndRenamed)
{
    TestFolder root;
    const std::filesystem::path folder = fill(root);
    const hostile::Snapshot before = hostile::snapshot(folder);

    // Started from a file manager: the path arrives as raw argument bytes.
    const std::string path = (folder / photoNames[3].name).native();
    const std::array<const char*, 2> argv{"miramido", path.c_str()};
    const QString commandLine = album::commandLineFromArguments(
        platform::nativeArguments(static_cast<int>(argv.size()), argv.data()));
    hostile::Session session(commandLine);

    const QString folderName = native(folder.native());
    EXPECT_EQ(session.album.folder().path, folderName);
    EXPECT_EQ(session.album.folder().shownPath, folderName);
    EXPECT_EQ(session.album.folderPath(), folderName);
    ASSERT_EQ(session.album.count(), static_cast<int>(photoNames.size()));

    for (std::size_t i = 0; i < photoNames.size(); ++i) {
        if (i > 0)
            session.ui->nextButton->click();
        EXPECT_EQ(session.ui->fileNameLabel->text(), native(photoNames[i].name));
        EXPECT_EQ(session.shown(), Shown::Picture) << photoNames[i].name;
    }

    session.exportAlbum();
    const std::vector<ScriptedDialogs::Message> exported{
        {folderName + QStringLiteral("の下にshowcase を作成します。既に有るなら削除して下さい"),
         QStringLiteral("メッセージ")},
        {folderName + QStringLiteral("の下にshowcase を作成しました"),
         QStringLiteral("メッセージ")}};
    EXPECT_EQ(session.newMessages(), exported);
    std::vector<std::string> names;
    for (const PhotoName& photo : photoNames) {
        names.push_back(photo.name);
        EXPECT_EQ(hostile::readBytes(folder / "showcase" / photo.name),
                  hostile::readBytes(folder / photo.name))
            << photo.name;
    }
    // Each link of the page, resolved as a browser does, names its copy.
    const QByteArray page = hostile::readBytes(folder / "showcase/index.html");
    EXPECT_EQ(hostile::imageTargets(page), names);
    EXPECT_EQ(page.count('\n'), page.count("\r\n")) << "a name broke a row";
    EXPECT_EQ(page.count('\r'), page.count("\r\n")) << "a name broke a row";
    EXPECT_EQ(hostile::snapshot(folder), before);

    session.ui->lowerCaseButton->click();
    EXPECT_EQ(session.newMessages(), (std::vector<ScriptedDialogs::Message>{
                                         {QStringLiteral("画像ファイル名を小文字にしました"),
                                          QStringLiteral("メッセージ")}}));
    hostile::Snapshot renamed;
    for (const PhotoName& photo : photoNames)
        renamed[photo.lowered] = before.at(photo.name);
    EXPECT_EQ(hostile::snapshot(folder), renamed);

    session.ui->firstAction->trigger();
    for (std::size_t i = 0; i < photoNames.size(); ++i) {
        if (i > 0)
            session.ui->nextButton->click();
        EXPECT_EQ(session.ui->fileNameLabel->text(), native(photoNames[i].lowered));
        EXPECT_EQ(session.shown(), Shown::Picture) << photoNames[i].lowered;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, HostileNames,
    ::testing::Values(FolderCase{"plain", "photos"}, FolderCase{"space", "my photos"},
                      FolderCase{"double quote", "\"quoted\""}, FolderCase{"hash", "#1"},
                      FolderCase{"percent", "100%41"}, FolderCase{"ampersand", "a&b"},
                      FolderCase{"Japanese", "写真"}, FolderCase{"emoji", "🎉"},
                      FolderCase{"not UTF-8", "\x82\xA0\xFF"},
                      FolderCase{"two levels", "写真 #1/\xFF&%41 🎉"}),
    CaseName());

} // namespace
