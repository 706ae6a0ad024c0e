// The export as the window runs it: the two commands, what the user typed
// and chose on screen, the dialogs in their order, and the refusal.

#include "album/message_titles.h"
#include "window_fixture.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

using Message = ScriptedDialogs::Message;

struct ExportCommand
{
    const char* name;
    void (*run)(const WindowControls&);
};

const ExportCommand button{"button", [](const WindowControls& ui) { ui.exportButton->click(); }};
const ExportCommand menuItem{"menu_item",
                             [](const WindowControls& ui) { ui.exportAction->trigger(); }};

// A work folder with the sample photos, the template beside the program, and
// the window started on the first photo.
class WindowExport : public TestWindow
{
public:
    WindowExport()
    {
        writeAlbumPhotos(photos);
        program.write("def_list.txt", albumTemplate());
        photos.enter();
        open(photoPath("DSC0001.JPG"));
    }

    // Types the sample comments and choices through the window and stops on
    // the last photo, its comment typed but not yet stored.
    void annotate()
    {
        ui->commentEdit->setPlainText(albumPhotos()[0].comment);
        ui->nextButton->click();
        ui->leaveOutButton->click();
        ui->nextButton->click();
        ui->nextButton->click();
        ui->commentEdit->setPlainText(albumPhotos()[3].comment);
    }

    QByteArray page() const { return photos.read("showcase/index.html"); }
};

struct MainPathCase
{
    const char* what;
    ExportCommand command;
    std::optional<QString> typedTitle; // nothing: the prompt is cancelled
    std::string ansiTitle;
};

void PrintTo(const MainPathCase& c, std::ostream* os)
{
    *os << c.what;
}

class ExportMainPath : public ::testing::TestWithParam<MainPathCase>
{
};

TEST_P(ExportMainPath, CopiesThePhotosWritesThePageAndOpensIt)
{
    WindowExport fx;
    fx.annotate();
    if (GetParam().typedTitle)
        fx.dialogs.inputAnswers.push_back(*GetParam().typedTitle);
    // At the prompt the copies are all made and the page file is open.
    std::vector<std::string> atPrompt;
    fx.dialogs.atPrompt = [&] { atPrompt = entries(fx.photos.path() / "showcase"); };

    GetParam().command.run(*fx.ui);

    const QString dispDir = fx.photos.qpath();
    EXPECT_EQ(fx.dialogs.calls,
              (std::vector<std::string>{"message", "progress", "input", "message", "open"}));
    EXPECT_EQ(fx.dialogs.messages, (std::vector<Message>{{dispDir + willCreateText, messageTitle},
                                                         {dispDir + createdText, messageTitle}}));
    EXPECT_EQ(fx.dialogs.inputBoxes, (std::vector<std::pair<QString, QString>>{
                                         {QStringLiteral("ホームページのタイトルを記入して下さい"),
                                          QStringLiteral("タイトルは？")}}));
    EXPECT_EQ(fx.dialogs.openedDocuments, QStringList{dispDir + "/showcase/index.html"});
    EXPECT_EQ(atPrompt,
              (std::vector<std::string>{"DSC0001.JPG", "dsc0004.jpg", "index.html", "海 1.jpg"}));

    EXPECT_EQ(bytesOf(fx.page()), expectedPage(GetParam().ansiTitle));

    // Byte copies with the source's modification time; the left-out photo
    // is not copied.
    EXPECT_EQ(entries(fx.photos.path() / "showcase"),
              (std::vector<std::string>{"DSC0001.JPG", "dsc0004.jpg", "index.html", "海 1.jpg"}));
    for (const std::string name : {"DSC0001.JPG", "海 1.jpg", "dsc0004.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fx.photos.read("showcase/" + name), fx.photos.read(name));
        struct stat source = {};
        struct stat copy = {};
        ASSERT_EQ(stat((fx.photos.path() / name).c_str(), &source), 0);
        ASSERT_EQ(stat((fx.photos.path() / "showcase" / name).c_str(), &copy), 0);
        EXPECT_EQ(copy.st_mtim.tv_sec, source.st_mtim.tv_sec);
        EXPECT_EQ(copy.st_mtim.tv_nsec, source.st_mtim.tv_nsec);
    }

    // The progress counted the three included photos.
    EXPECT_EQ(fx.dialogs.progressTotals, std::vector<int>{3});
    EXPECT_EQ(fx.dialogs.progressValues, (std::vector<int>{1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportMainPath,
    ::testing::Values(MainPathCase{"button_title_typed", button, albumTitle, albumTitleAnsi},
                      MainPathCase{"menu_item_title_typed", menuItem, albumTitle, albumTitleAnsi},
                      MainPathCase{"button_prompt_cancelled", button, std::nullopt, ""},
                      MainPathCase{"menu_item_empty_title", menuItem, QString(), ""}),
    [](const auto& info) { return std::string(info.param.what); });

// The shown photo's choice reaches the album only through the export's own
// store when the choice was set without its click.
struct LastMomentChoice
{
    const char* what;
    int shown;    // the photo shown at the export
    bool leftOut; // the choice set at the last moment
    bool onPage;  // whether the photo ends up on the page
    std::string name;
};

void PrintTo(const LastMomentChoice& c, std::ostream* os)
{
    *os << c.what;
}

class ExportLastMomentChoice : public ::testing::TestWithParam<LastMomentChoice>
{
};

TEST_P(ExportLastMomentChoice, ReachesThePageAndTheCopies)
{
    const LastMomentChoice& c = GetParam();
    WindowExport fx;
    fx.annotate();
    fx.ui->firstAction->trigger();
    for (int i = 0; i < c.shown; ++i)
        fx.ui->nextButton->click();
    (c.leftOut ? fx.ui->leaveOutButton : fx.ui->includeButton)->setChecked(true);

    fx.ui->exportButton->click();

    ASSERT_EQ(fx.dialogs.openedDocuments.size(), 1);
    const std::string imageRow = "<IMG SRC=\"" + c.name + "\"";
    EXPECT_EQ(bytesOf(fx.page()).find(imageRow) != std::string::npos, c.onPage);
    EXPECT_EQ(fs::exists(fx.photos.path() / "showcase" / c.name), c.onPage);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportLastMomentChoice,
    ::testing::Values(LastMomentChoice{"left_out", 3, true, false, "dsc0004.jpg"},
                      LastMomentChoice{"taken_back", 1, false, true, "dsc0002.jpg"}),
    [](const auto& info) { return std::string(info.param.what); });

class ExportRefusal : public WindowTest, public ::testing::WithParamInterface<ExportCommand>
{
};

TEST_P(ExportRefusal, EmptyAlbumMakesNoFolder)
{
    program.write("def_list.txt", albumTemplate());
    open();
    ASSERT_EQ(album.count(), 0);
    ui->commentEdit->setPlainText(QStringLiteral("typed"));

    // The button is disabled until a folder with photos is opened; run its
    // command as the click would.
    ASSERT_FALSE(ui->exportButton->isEnabled());
    if (GetParam().run == button.run)
        runCommand(*window, "exportAlbum");
    else
        GetParam().run(*ui);

    EXPECT_EQ(dialogs.messages,
              (std::vector<Message>{
                  {QStringLiteral("先に、画像ファイルを指定して下さい"), messageTitle}}));
    EXPECT_EQ(dialogs.calls, std::vector<std::string>{"message"});
    EXPECT_TRUE(entries(photos.path()).empty());
    EXPECT_TRUE(album.at(0).comment.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Commands, ExportRefusal, ::testing::Values(button, menuItem),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
