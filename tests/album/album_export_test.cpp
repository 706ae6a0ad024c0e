// The export procedure on its own: each way it can fail, what it leaves on
// disk then, and the progress while copying.

#include "album/album.h"
#include "album/album_export.h"
#include "album/message_titles.h"
#include "album_fixture.h"
#include "platform/date_text.h"
#include "platform/files.h"
#include "support/system.h"

#include <QStringList>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <optional>

namespace {

namespace fs = std::filesystem;

using Message = ScriptedDialogs::Message;

// This folder appears in the messages alone. The export gets the real one separately, so the
// expected texts do not depend on where the work folder lies.
const QString shownFolder = QStringLiteral("/写真/2004");
const Message firstMessage{shownFolder + willCreateText, messageTitle};
const Message createdMessage{shownFolder + createdText, messageTitle};

// The sample photos in a work folder, the template beside the program.
class ProcedureFixture
{
public:
    ProcedureFixture()
    {
        writeAlbumPhotos(work);
        program.write("def_list.txt", albumTemplate());
        work.enter();
        // A run that gets as far as the title prompt uses up one answer; a test that runs the
        // export twice queues another.
        dialogs.inputAnswers.push_back(albumTitle);
    }

    void run() { album::exportAlbum(photos, work.qpath(), shownFolder, program.path(), dialogs); }
    fs::path showcase() const { return work.path() / "showcase"; }

    // Two folders, so that a row can remove or replace the template without touching the photos.
    TestFolder work;
    TestFolder program;
    std::vector<album::Photo> photos = albumPhotoList();
    RecordingDialogs dialogs;
};

// How far index.html came. The title is asked for after the copying and before the page, so None
// also means that there was no prompt.
enum class Page
{
    None,
    HeadOnly,
    Complete,
};

// One starting situation and what the export must leave behind. With `workFolderUnchanged` set,
// `showcase` is not looked at and `page` only gives the number of prompts, since the snapshot
// covers every file.
struct FailureRow
{
    const char* what;
    void (*arrange)(ProcedureFixture&);
    // True as well for a row whose obstacle is gone by the time the export looks for it.
    bool succeeds;
    std::vector<std::string> showcase; // its entries afterwards
    Page page;
    bool workFolderUnchanged;
};

// GoogleTest finds this overload through the type's namespace and prints the row's name in a
// failure instead of its raw bytes.
void PrintTo(const FailureRow& row, std::ostream* os)
{
    *os << row.what;
}

// Three photos and the page, in the order in which entries() lists them. The copying goes in
// another order: "海 1.jpg" comes second, before "dsc0004.jpg", as the row that removes it shows.
const std::vector<std::string> allCopies{"DSC0001.JPG", "dsc0004.jpg", "index.html", "海 1.jpg"};

class ExportFailureRow : public ::testing::TestWithParam<FailureRow>
{
};

TEST_P(ExportFailureRow, LeavesWhatItMadeAndReportsOnce)
{
    const FailureRow& row = GetParam();
    ProcedureFixture fx;
    row.arrange(fx);
    // Taken after the row is arranged, so that only what the export itself changes counts as a
    // difference.
    const auto before = snapshot(fx.work.path());

    fx.run();

    if (row.succeeds) {
        EXPECT_EQ(fx.dialogs.messages, (std::vector<Message>{firstMessage, createdMessage}));
        EXPECT_EQ(fx.dialogs.openedDocuments.size(), 1);
    } else {
        EXPECT_EQ(fx.dialogs.messages, (std::vector<Message>{firstMessage, failedMessage}));
        EXPECT_TRUE(fx.dialogs.openedDocuments.isEmpty());
    }
    // A failure while copying ends the export before it asks for the title; a template that fails
    // does so after the prompt.
    EXPECT_EQ(fx.dialogs.inputBoxes.size(), row.page == Page::None ? 0u : 1u);

    // A "showcase" that was there before stays as it was, with the old page or the plain file in
    // it, and nothing is added beside it.
    if (row.workFolderUnchanged) {
        EXPECT_EQ(snapshot(fx.work.path()), before);
        return;
    }
    EXPECT_EQ(entries(fx.showcase()), row.showcase);
    for (const std::string& name : row.showcase) {
        // The page has no source in the work folder to compare with; the switch below checks it.
        if (name != "index.html") {
            EXPECT_EQ(fx.work.read("showcase/" + name), fx.work.read(name)) << name;
        }
    }
    switch (row.page) {
    case Page::None:
        EXPECT_FALSE(fs::exists(fx.showcase() / "index.html"));
        break;
    case Page::HeadOnly:
        // The head is written before the template is read, so a template that fails leaves a page
        // that ends after the head.
        EXPECT_EQ(bytesOf(fx.work.read("showcase/index.html")), expectedHead(albumTitleAnsi));
        break;
    case Page::Complete:
        EXPECT_EQ(bytesOf(fx.work.read("showcase/index.html")), expectedPage(albumTitleAnsi));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExportFailureRow,
    ::testing::Values(
        FailureRow{"showcase_folder_exists",
                   [](ProcedureFixture& fx) { fx.work.write("showcase/old.html", "old page"); },
                   false,
                   {},
                   Page::None,
                   true},
        FailureRow{"showcase_file_exists",
                   [](ProcedureFixture& fx) { fx.work.write("showcase", "a file"); },
                   false,
                   {},
                   Page::None,
                   true},
        FailureRow{"showcase_deleted_while_first_message_open",
                   [](ProcedureFixture& fx) {
                       // The export looks for "showcase" only after the first message closes. A
                       // user who deletes the old folder while reading that message therefore gets
                       // a complete export.
                       fx.work.write("showcase/old.html", "old page");
                       fx.dialogs.whileMessageOpen = [&fx](const Message& m) {
                           if (m == firstMessage)
                               fs::remove_all(fx.showcase());
                       };
                   },
                   true, allCopies, Page::Complete, false},
        FailureRow{"photo_removed_after_scan",
                   [](ProcedureFixture& fx) { fs::remove(fx.work.path() / pathOf("海 1.jpg")); },
                   false,
                   {"DSC0001.JPG"},
                   Page::None,
                   false},
        FailureRow{"template_missing",
                   [](ProcedureFixture& fx) { fs::remove(fx.program.path() / "def_list.txt"); },
                   false, allCopies, Page::HeadOnly, false},
        FailureRow{"template_unreadable",
                   [](ProcedureFixture& fx) {
                       fs::remove(fx.program.path() / "def_list.txt");
                       // A folder under the template's name exists but cannot be read as a file.
                       // This needs no file permissions, which would not stop a test run as root.
                       fs::create_directory(fx.program.path() / "def_list.txt");
                   },
                   false, allCopies, Page::HeadOnly, false}),
    [](const auto& info) { return std::string(info.param.what); });

// Another program moves "showcase" away while the export runs and puts a link
// to another folder in its place: nothing lands in that folder, what was made
// stays in the moved one, and the export fails. On Windows the export holds
// the folder, and the move is refused: the export completes in it.
struct SwapCase
{
    // The moment of the swap; it becomes part of the test's name.
    const char* what;
    // Hangs `swap` on the dialog hook that is called at the moment wanted; the test itself
    // supplies the swap.
    void (*arrange)(ProcedureFixture& fx, std::function<void()> swap);
    // Compared only where the move succeeds. Where it is refused, the folder stays in place and
    // holds all the copies.
    std::vector<std::string> madeFolder; // its entries afterwards
};

void PrintTo(const SwapCase& c, std::ostream* os)
{
    *os << c.what;
}

class ShowcaseSwapped : public ::testing::TestWithParam<SwapCase>
{
};

TEST_P(ShowcaseSwapped, NothingLandsOutsideTheFolderMade)
{
    const SwapCase& c = GetParam();
    ProcedureFixture fx;
    // Both names are ones that the export writes too, so the snapshot shows an overwritten file as
    // well as an added one.
    fx.work.write("other/index.html", "another page");
    fx.work.write("other/dsc0004.jpg", "another photo");
    const fs::path other = fx.work.path() / "other";
    const fs::path moved = fx.work.path() / "moved";
    const auto otherBefore = snapshot(other);
    // The swap runs inside the export, called from a dialog hook. A refused move is noted here
    // instead of thrown through the export, and is judged after the run.
    std::error_code moveError;
    c.arrange(fx, [&fx, moved, &moveError] {
        fs::rename(fx.showcase(), moved, moveError);
        // Without the move the name is still taken, so no link is made. The link's target is
        // relative to the link's own folder and so means "other" in the work folder.
        if (!moveError)
            fs::create_directory_symlink("other", fx.showcase());
    });

    fx.run();

    EXPECT_EQ(snapshot(other), otherBefore);
    if (onWindows) {
        EXPECT_TRUE(moveError) << "a folder that the export holds is not moved";
        EXPECT_EQ(fx.dialogs.messages, (std::vector<Message>{firstMessage, createdMessage}));
        EXPECT_EQ(entries(fx.showcase()), allCopies);
        EXPECT_EQ(bytesOf(fx.work.read("showcase/index.html")), expectedPage(albumTitleAnsi));
        return;
    }
    // The checks below read the moved folder, which is there only if the swap took place.
    ASSERT_FALSE(moveError);
    EXPECT_EQ(fx.dialogs.messages, (std::vector<Message>{firstMessage, failedMessage}));
    EXPECT_TRUE(fx.dialogs.openedDocuments.isEmpty());
    // For the swap at the title prompt this includes index.html: the page, too, is in the folder
    // that the export made and not in the one that now has its name.
    EXPECT_EQ(entries(moved), c.madeFolder);
    for (const std::string& name : c.madeFolder) {
        if (name != "index.html") {
            EXPECT_EQ(fx.work.read("moved/" + name), fx.work.read(name)) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ShowcaseSwapped,
    ::testing::Values(SwapCase{"before_the_first_copy",
                               [](ProcedureFixture& fx, std::function<void()> swap) {
                                   // A count of 0 comes before the first copy, so the moved folder
                                   // stays empty.
                                   fx.dialogs.atProgress = [swap](int done) {
                                       if (done == 0)
                                           swap();
                                   };
                               },
                               {}},
                      SwapCase{"after_the_first_copy",
                               [](ProcedureFixture& fx, std::function<void()> swap) {
                                   // At a count of 1 the first photo is copied and the second is
                                   // not yet begun.
                                   fx.dialogs.atProgress = [swap](int done) {
                                       if (done == 1)
                                           swap();
                                   };
                               },
                               {"DSC0001.JPG"}},
                      SwapCase{"at_the_title_prompt",
                               [](ProcedureFixture& fx, std::function<void()> swap) {
                                   // All photos are copied by the time of the prompt; only the
                                   // page is still unfinished.
                                   fx.dialogs.atPrompt = swap;
                               },
                               allCopies}),
    [](const auto& info) { return std::string(info.param.what); });

// A named pipe where the template belongs would wait for a writer for ever:
// it fails the export as a missing template does.
TEST(ExportProcedure, ANamedPipeAsTemplateFailsWithoutWaiting)
{
    ProcedureFixture fx;
    const fs::path pipe = fx.program.path() / "def_list.txt";
    fs::remove(pipe);
    // Only Windows may skip here. Elsewhere a pipe that cannot be made fails the test instead of
    // passing unnoticed.
    if (!makeNamedPipe(pipe)) {
        ASSERT_TRUE(onWindows);
        GTEST_SKIP() << "Windows keeps no named pipes among files";
    }

    // Run on another thread, so that this one can give up after 20 seconds. The future of
    // std::async waits in its destructor, and the thread uses `fx`, so a hanging export must be
    // released before the test can return.
    auto exported = std::async(std::launch::async, [&fx] { fx.run(); });
    if (exported.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // A writer that comes and goes lets the export go on, so the test ends.
        releaseNamedPipe(pipe);
        exported.wait();
        FAIL() << "the export waited on the named pipe";
    }

    EXPECT_EQ(fx.dialogs.messages, (std::vector<Message>{firstMessage, failedMessage}));
    EXPECT_EQ(entries(fx.showcase()), allCopies);
    EXPECT_EQ(bytesOf(fx.work.read("showcase/index.html")), expectedHead(albumTitleAnsi));
}

TEST(ExportProcedure, SucceedsAgainOnceTheTemplateIsBackAndShowcaseDeleted)
{
    ProcedureFixture fx;
    // Renamed and not deleted, so that the same template can come back for the second run.
    fs::rename(fx.program.path() / "def_list.txt", fx.program.path() / "saved.txt");
    fx.run();
    // The second run proves something only if the first one failed and left its "showcase" behind.
    ASSERT_EQ(fx.dialogs.messages.back(), failedMessage);

    fs::rename(fx.program.path() / "saved.txt", fx.program.path() / "def_list.txt");
    // The folder left by the first run would make the second one fail. It goes while the first
    // message is open, the last moment at which that still helps.
    fx.dialogs.whileMessageOpen = [&fx](const Message& m) {
        if (m == firstMessage)
            fs::remove_all(fx.showcase());
    };
    // The first run got as far as the prompt and used the fixture's answer.
    fx.dialogs.inputAnswers.push_back(albumTitle);
    fx.run();

    // The messages of both runs gather in one list, so only the last one tells how the second run
    // ended.
    EXPECT_EQ(fx.dialogs.messages.back(), createdMessage);
    EXPECT_EQ(bytesOf(fx.work.read("showcase/index.html")), expectedPage(albumTitleAnsi));
}

// The Debian package keeps the template under /etc, where an edit survives an
// upgrade, and puts an absolute link to it beside the program.
TEST(ExportProcedure, ReadsTheTemplateThroughALinkBesideTheProgram)
{
    if (onWindows)
        GTEST_SKIP() << "mingw's and wine's files know no symbolic links, and the Windows "
                        "program keeps its template beside it";
    ProcedureFixture fx;
    TestFolder etc;
    // Moved and not copied, so that the link is the only way to the template.
    fs::rename(fx.program.path() / "def_list.txt", etc.path() / "def_list.txt");
    fs::create_symlink(etc.path() / "def_list.txt", fx.program.path() / "def_list.txt");

    fx.run();

    EXPECT_EQ(fx.dialogs.messages, (std::vector<Message>{firstMessage, createdMessage}));
    EXPECT_EQ(bytesOf(fx.work.read("showcase/index.html")), expectedPage(albumTitleAnsi));
}

TEST(ExportProcedure, EveryPhotoLeftOutGivesThePageAlone)
{
    ProcedureFixture fx;
    // The photos stay in the list and are only marked as left out: the export still makes the
    // folder and the page.
    for (album::Photo& photo : fx.photos)
        photo.included = false;

    fx.run();

    EXPECT_EQ(fx.dialogs.messages, (std::vector<Message>{firstMessage, createdMessage}));
    EXPECT_EQ(entries(fx.showcase()), std::vector<std::string>{"index.html"});
    // The closing part follows the head directly, with no photo's lines between them.
    EXPECT_EQ(bytesOf(fx.work.read("showcase/index.html")),
              expectedHead(albumTitleAnsi) + "\x82\xe6\x82\xa4\x82\xb1\x82\xbb<BR>\r\n"
                                             "<BR>\r\n"
                                             "<A HREF=\"../\">\x96\xdf\x82\xe9</A><BR>\r\n"
                                             "\r\n\r\n\r\n\r\n</body>\r\n</html>\r\n");
    // The progress is started even with nothing to copy, with a total of 0, and then no count is
    // reported.
    EXPECT_EQ(fx.dialogs.progressTotals, std::vector<int>{0});
    EXPECT_TRUE(fx.dialogs.progressValues.empty());
}

// Cancelled while copying: no page, no message; the copies made stay.
TEST(ExportProcedure, CancelledWhileCopyingEndsWithoutAPageOrAMessage)
{
    ProcedureFixture fx;
    // Cancelled once the first copy is counted: that copy stays whole, and the second photo is not
    // begun.
    fx.dialogs.atProgress = [&fx](int done) {
        if (done == 1)
            fx.dialogs.progressCancelled = true;
    };

    fx.run();

    EXPECT_EQ(fx.dialogs.messages, std::vector<Message>{firstMessage});
    EXPECT_TRUE(fx.dialogs.inputBoxes.empty());
    EXPECT_TRUE(fx.dialogs.openedDocuments.isEmpty());
    EXPECT_EQ(entries(fx.showcase()), std::vector<std::string>{"DSC0001.JPG"});
    EXPECT_EQ(fx.work.read("showcase/DSC0001.JPG"), fx.work.read("DSC0001.JPG"));
}

// A virus scanner or a sync client holds a photo for seconds, sharing
// nothing: the export waits for it through the progress, and the progress's
// cancel button ends the wait and the export without a message.
TEST(ExportProcedure, WaitsForAPhotoHeldForSecondsThroughTheProgress)
{
    if (!onWindows)
        GTEST_SKIP() << "an open file keeps nobody from it here";
    // The first round waits until the file is free and completes; the second cancels at the first
    // pause. Each has a fixture of its own, since a "showcase" left behind would fail the next
    // export.
    for (const bool cancel : {false, true}) {
        ProcedureFixture fx;
        // Filled only when the copying begins, so that the hold covers the first copy. Declared
        // after `fx`, it is destroyed first and lets go of the file while the work folder still
        // exists.
        std::optional<HeldFile> holder;
        fx.dialogs.atProgress = [&fx, &holder](int done) {
            if (done == 0)
                holder.emplace(fx.work.path() / "DSC0001.JPG", std::chrono::milliseconds(2500),
                               HeldFile::Sharing::Nothing);
        };
        // A true result stands for a pressed cancel button.
        fx.dialogs.atPause = [cancel](std::chrono::milliseconds) { return cancel; };

        fx.run();

        // If the file was never held, the export had nothing to wait for and the checks below
        // would prove nothing.
        ASSERT_TRUE(holder && holder->held());
        if (cancel) {
            EXPECT_EQ(fx.dialogs.messages, std::vector<Message>{firstMessage});
            EXPECT_EQ(fx.dialogs.progressPauses.size(), 1u);
            // The folder is made before the first copy and stays, empty.
            EXPECT_EQ(entries(fx.showcase()), std::vector<std::string>{});
        } else {
            EXPECT_EQ(fx.dialogs.messages, (std::vector<Message>{firstMessage, createdMessage}));
            EXPECT_FALSE(fx.dialogs.progressPauses.empty());
            EXPECT_EQ(entries(fx.showcase()), allCopies);
        }
    }
}

// A page whose path the desktop cannot take is named for the user to open.
TEST(ExportProcedure, NamesThePageThatTheDesktopCannotBeHanded)
{
    ProcedureFixture fx;
    fx.dialogs.desktopTakesPaths = false;

    fx.run();

    // The message names the page under the folder shown to the user, not under the work folder
    // where the test has it.
    const QString page = shownFolder + platform::separator + QStringLiteral("showcase") +
                         platform::separator + QStringLiteral("index.html");
    // The page is finished, so the export still reports success first; the path follows in a
    // message of its own.
    EXPECT_EQ(
        fx.dialogs.messages,
        (std::vector<Message>{
            firstMessage,
            createdMessage,
            {QStringLiteral("ページをブラウザーで開けません。次のファイルを開いて下さい\r\n") +
                 page,
             messageTitle}}));
}

// Progress counts the photos copied; with the album full every place is
// reached.
struct ProgressCase
{
    const char* what;
    int photos;
    // With 10 photos and 3 here, those at 0, 3, 6 and 9 are left out and 6 are copied.
    int leftOutEvery; // every n-th photo (from the first) is left out; 0: none
    int copied;
};

void PrintTo(const ProgressCase& c, std::ostream* os)
{
    *os << c.what;
}

class ExportProgress : public ::testing::TestWithParam<ProgressCase>
{
};

TEST_P(ExportProgress, CountsTheIncludedPhotos)
{
    const ProgressCase& c = GetParam();
    TestFolder work;
    TestFolder program;
    // An empty template is no failure. It adds nothing to the page, so the image tags counted at
    // the end all come from the photos.
    program.write("def_list.txt", "");
    std::vector<album::Photo> photos;
    for (int i = 0; i < c.photos; ++i) {
        // Starting at 1000 keeps the numbers at four digits, so the names sort as they count: 201
        // photos run from p1000.jpg to p1200.jpg. Each file holds its own name, so no two are
        // alike.
        const std::string name = "p" + std::to_string(1000 + i) + ".jpg";
        // One minute apart, so the order by date is the order by name.
        const std::time_t mtime = localTime(2004, 5, 16, 8, 0, 0) + i * 60;
        work.write(name, QByteArray::fromStdString(name), mtime);
        // The test for 0 comes first, as the remainder of a division by 0 is undefined.
        photos.push_back({QString::fromStdString(name), platform::oleDateFromTime(mtime), QString(),
                          !(c.leftOutEvery != 0 && i % c.leftOutEvery == 0)});
    }
    work.enter();
    RecordingDialogs dialogs;

    album::exportAlbum(photos, work.qpath(), shownFolder, program.path(), dialogs);

    std::vector<int> counts;
    // Each copy is reported once and in order, up to the total: for 6 copies, 1 to 6.
    for (int n = 1; n <= c.copied; ++n)
        counts.push_back(n);
    EXPECT_EQ(dialogs.progressTotals, std::vector<int>{c.copied});
    EXPECT_EQ(dialogs.progressValues, counts);
    EXPECT_EQ(dialogs.messages.back(), createdMessage);
    // One more than the copies, for index.html.
    EXPECT_EQ(entries(work.path() / "showcase").size(), static_cast<std::size_t>(c.copied + 1));
    const QString page = QString::fromLatin1(work.read("showcase/index.html"));
    EXPECT_EQ(page.count(QStringLiteral("<IMG SRC=")), c.copied);
}

// The 201 of the full album is written out beside the capacity, so this case also fails when the
// capacity changes.
INSTANTIATE_TEST_SUITE_P(Cases, ExportProgress,
                         ::testing::Values(ProgressCase{"one_photo", 1, 0, 1},
                                           ProgressCase{"every_third_left_out", 10, 3, 6},
                                           ProgressCase{"full_album", album::Album::capacity, 0,
                                                        201}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
