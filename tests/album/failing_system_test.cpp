// The system failing beneath the album's file work: a listing that breaks
// off part way (a card pulled out, a network share gone) and a page that
// cannot be flushed to the disk. Made to fail by failing_calls.h, in a test
// program of their own.

#include "album/album.h"
#include "album/album_export.h"
#include "album/journal.h"
#include "album/message_titles.h"
#include "album_fixture.h"
#include "platform/files.h"
#include "support/case_name.h"
#include "support/failing_calls.h"

#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using OpenResult = album::Album::OpenResult;
using Message = ScriptedDialogs::Message;

const QString shownFolder = QStringLiteral("/写真/2004");

TEST(ListingThatBreaksOff, IsAFailureNeverAShortListing)
{
    TestFolder folder;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        folder.write(name, "x");

    const FailingCall broken(SystemCall::NextListingEntry, 2);
    EXPECT_THROW(platform::listJpegFiles(folder.qpath()), platform::FileError);
    EXPECT_EQ(broken.failures(), 1);
}

TEST(ListingThatBreaksOff, LeavesTheAlbumAsItWas)
{
    TestFolder before;
    before.write("old.jpg", "x", localTime(2004, 5, 16, 9));
    TestFolder card;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        card.write(name, "x", localTime(2004, 5, 17, 9));
    album::Album album;
    ASSERT_EQ(album.open(workFolder(before)), OpenResult::Opened);

    {
        const FailingCall broken(SystemCall::NextListingEntry, 2);
        EXPECT_EQ(album.open(workFolder(card)), OpenResult::FolderUnavailable);
        EXPECT_EQ(broken.failures(), 1);
    }

    EXPECT_EQ(album.folder(), workFolder(before));
    EXPECT_EQ(album.folderPath(), before.qpath());
    ASSERT_EQ(album.count(), 1);
    EXPECT_EQ(album.at(0).fileName, QStringLiteral("old.jpg"));
    // The same folder lists whole once the system answers again.
    EXPECT_EQ(album.open(workFolder(card)), OpenResult::Opened);
    EXPECT_EQ(album.count(), 4);
}

// From the title prompt on the copies are on the disk and named: the flushes
// that come after it are the page's.
class PageFlush : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeAlbumPhotos(work);
        program.write("def_list.txt", albumTemplate());
        dialogs.inputAnswers.push_back(albumTitle);
    }

    void exportFlushingAfterThePrompt(int passing)
    {
        dialogs.atPrompt = [this, passing] { flush.emplace(SystemCall::FlushToDisk, passing); };
        album::exportAlbum(albumPhotoList(), work.qpath(), shownFolder, program.path(), dialogs);
    }

    TestFolder work;
    TestFolder program;
    RecordingDialogs dialogs;
    std::optional<FailingCall> flush;
};

TEST_F(PageFlush, ComesBeforeTheCompletionMessage)
{
    exportFlushingAfterThePrompt(1000);

    ASSERT_TRUE(flush);
    EXPECT_EQ(flush->calls(), 1);
    EXPECT_EQ(dialogs.messages, (std::vector<Message>{{shownFolder + willCreateText, messageTitle},
                                                      {shownFolder + createdText, messageTitle}}));
    EXPECT_EQ(bytesOf(work.read("showcase/index.html")), expectedPage(albumTitleAnsi));
}

TEST_F(PageFlush, ThatFailsFailsTheExport)
{
    exportFlushingAfterThePrompt(0);

    ASSERT_TRUE(flush);
    EXPECT_EQ(flush->failures(), 1);
    EXPECT_EQ(dialogs.messages,
              (std::vector<Message>{{shownFolder + willCreateText, messageTitle}, failedMessage}));
    EXPECT_TRUE(dialogs.openedDocuments.isEmpty());
}

// A journal's write that fails leaves the journal before it whole, leaves no
// file behind and is told. Another program may hold the journal a moment (on
// Windows, one that opened it without delete sharing): a replace that fails
// is tried again before the write counts as failed. A full disk refuses the
// write itself.
struct WriteCase
{
    const char* what;
    SystemCall call;
    int failing; // calls that fail; negative: every one
    bool written;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.what;
}

class JournalWrite : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(JournalWrite, ThatFailsLeavesTheJournalBeforeItAndIsTold)
{
    if (onWindows)
        GTEST_SKIP() << "Qt writes the file from its own library, out of the test's reach";
    const WriteCase& c = GetParam();
    TestFolder photos;
    photos.writeJpeg("a.jpg", localTime(2004, 5, 16, 9));
    TestFolder data;
    const QString journals = data.qpath() + QStringLiteral("/journals");
    album::Album album;
    ASSERT_EQ(album.open(workFolder(photos)), OpenResult::Opened);
    std::mutex mutex;
    std::vector<QString> problems;
    album::Journal journal(journals, [&](const QString&, const QString& problem) {
        const std::lock_guard lock(mutex);
        problems.push_back(problem);
    });
    journal.open(photos.qpath(), album.photos());
    album.storeCurrent(QStringLiteral("first"), true);
    journal.keep(album.photos());
    journal.flush();

    ::testing::internal::CaptureStderr();
    {
        const FailingCall held(c.call, 0, c.failing);
        album.storeCurrent(QStringLiteral("second"), true);
        journal.keep(album.photos());
        journal.flush();
        EXPECT_GT(held.failures(), 0);
    }
    const std::string log = ::testing::internal::GetCapturedStderr();

    album::Journal later(journals);
    const auto kept = later.open(photos.qpath(), album.photos());
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].comment, c.written ? QStringLiteral("second") : QStringLiteral("first"));
    EXPECT_EQ(log.empty(), c.written) << log;
    EXPECT_EQ(entries(data.path() / "journals").size(), 1U) << "a try left a file behind";
    const std::lock_guard lock(mutex);
    ASSERT_EQ(problems.size(), 2U);
    EXPECT_EQ(problems[1].isEmpty(), c.written) << problems[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JournalWrite,
    ::testing::Values(WriteCase{"held for a moment", SystemCall::RenameOver, 2, true},
                      WriteCase{"held for good", SystemCall::RenameOver, -1, false},
                      WriteCase{"a full disk", SystemCall::WriteToFile, -1, false}),
    CaseName());

} // namespace
