// Lower-case renaming: the table and the files on disk, and the window's
// part (name label, messages, what it leaves alone).

#include "catalogue/module1.h"
#include "catalogue/renaming.h"
#include "platform/date_text.h"
#include "platform/native_names.h"
#include "support/scripted_dialogs.h"
#include "support/test_folder.h"
#include "window/main.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

using Message = ScriptedDialogs::Message;

const Message renamedMessage{QStringLiteral("画像ファイル名を小文字にしました"),
                             QStringLiteral("メッセージ")};

std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so the names are sorted; expected lists must be in
    // byte order too, capitals before small letters.
    std::sort(names.begin(), names.end());
    return names;
}

// Reads only the first photo_count slots, in slot order and unsorted, so a name left in a later
// slot does not show and a change of order does.
std::vector<std::string> tableNames(const PhotoTable& table)
{
    std::vector<std::string> names;
    for (int i = 0; i < table.photo_count; ++i)
        names.push_back(platform::nameToNative(table.file_name[static_cast<std::size_t>(i)]));
    return names;
}

// names and lowered run in parallel: lowered[i] is the name expected for names[i], so both lists
// need the same length.
struct LowerCaseCase
{
    const char* what;
    std::vector<std::string> names; // slot order
    std::vector<std::string> lowered;
};

void PrintTo(const LowerCaseCase& c, std::ostream* os)
{
    *os << c.what;
}

class LowerCaseNames : public ::testing::TestWithParam<LowerCaseCase>
{
};

// The slots are filled by hand, without a scan, with dates and comments that differ from slot to
// slot, so moved or cleared values show against the copy in before. lowerCaseFileNames is given no
// folder: it works in the current directory, so folder.enter() must come first.
TEST_P(LowerCaseNames, RenamesOnDiskAndInTheTable)
{
    const LowerCaseCase& c = GetParam();
    TestFolder folder;
    PhotoTable table;
    for (const std::string& name : c.names) {
        // Each file holds its first name, so a swap of contents would show.
        folder.write(name, QByteArray::fromStdString(name));
        const auto i = static_cast<std::size_t>(table.photo_count++);
        table.file_name[i] = platform::nameFromNative(name);
        table.file_date[i] = 38000.5 - static_cast<double>(i);
        table.comment[i] = QString::number(i);
        table.out_flag[i] = static_cast<std::int32_t>(i % 2);
    }
    // The last slot is the current one: with three names the index is 2, so a reset to 0 would be
    // noticed.
    table.photo_index = table.photo_count - 1;
    const PhotoTable before = table;
    folder.enter();

    EXPECT_FALSE(catalogue::lowerCaseFileNames(table).has_value());

    EXPECT_EQ(tableNames(table), c.lowered);
    // c.lowered is in slot order but filesIn sorts: b.jpg, a.jpg, ca.jpg has to become a.jpg,
    // b.jpg, ca.jpg before the two can be compared.
    std::vector<std::string> sorted = c.lowered;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(filesIn(folder.path()), sorted);
    for (std::size_t i = 0; i < c.names.size(); ++i) {
        EXPECT_EQ(folder.read(c.lowered[i]).toStdString(), c.names[i]);
        EXPECT_EQ(table.file_date[i], before.file_date[i]);
        EXPECT_EQ(table.comment[i], before.comment[i]);
        EXPECT_EQ(table.out_flag[i], before.out_flag[i]);
    }
    EXPECT_EQ(table.photo_count, before.photo_count);
    EXPECT_EQ(table.photo_index, before.photo_index);
}

// The text in what becomes part of the test's name, where GoogleTest takes only letters, digits
// and underscores and needs each name in the suite to be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, LowerCaseNames,
    ::testing::Values(LowerCaseCase{"capitals_and_extension",
                                    {"DSC00001.JPG", "DSC00002.JPG"},
                                    {"dsc00001.jpg", "dsc00002.jpg"}},
                      LowerCaseCase{"slot_order_kept",
                                    {"b.JPG", "A.jpg", "Ca.Jpg"},
                                    {"b.jpg", "a.jpg", "ca.jpg"}},
                      LowerCaseCase{"full_width_letters", {"ＡＢＣ.JPG"}, {"ａｂｃ.jpg"}},
                      LowerCaseCase{"accented_letters", {"ÄPFEL É.JPG"}, {"äpfel é.jpg"}},
                      LowerCaseCase{"nothing_to_lower",
                                    {"写真.jpg", "dsc1.jpg", "123 (2).jpg"},
                                    {"写真.jpg", "dsc1.jpg", "123 (2).jpg"}},
                      LowerCaseCase{"japanese_name_capital_extension", {"写真.JPG"}, {"写真.jpg"}},
                      // Latin-1 "Ä" is no UTF-8: that byte stays, the letters around it change.
                      LowerCaseCase{"byte_that_is_no_utf8", {"\xC4PFEL.JPG"}, {"\xC4pfel.jpg"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(LowerCaseNamesUnchanged, IssueNoRename)
{
    // The slot already in lower case has no file any more; renaming it would
    // fail, so no rename may be issued for it.
    TestFolder folder;
    folder.write("B.JPG", "b");
    PhotoTable table;
    table.file_name[0] = QStringLiteral("gone.jpg");
    table.file_name[1] = QStringLiteral("B.JPG");
    table.photo_count = 2;
    folder.enter();

    EXPECT_FALSE(catalogue::lowerCaseFileNames(table).has_value());
    EXPECT_EQ(tableNames(table), (std::vector<std::string>{"gone.jpg", "b.jpg"}));
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"b.jpg"});
}

// The window on a folder of photos, started on the oldest.
class WindowRenaming
{
public:
    // The names are given oldest first: the first is stamped 9:00, the next 9:01. The window opens
    // on the first, so the list must not be empty.
    explicit WindowRenaming(const std::vector<std::string>& names)
    {
        int minute = 0;
        for (const std::string& name : names)
            work.writeJpeg(name, localTime(2004, 5, 16, 9, minute++));
        work.enter();
        window = std::make_unique<Main>(
            dialogs, work.qpath() + QLatin1Char('/') + QString::fromStdString(names.front()),
            fs::path(work.path()));
    }

    TestFolder work;
    ScriptedDialogs dialogs;
    // Declared last, so it is destroyed first, while the dialogs it was given and the folder still
    // exist.
    std::unique_ptr<Main> window;
};

// Two steps from slot 0 reach slot 2, with an output switch pressed at slot 1 on the way, so that
// both the shown slot and one out of sight have state to compare after the renaming.
TEST(RenamingWindow, RenamesAndLeavesTheShownPhotoAlone)
{
    WindowRenaming fx({"DSC00001.JPG", "DSC00002.JPG", "Img3.jpg"});
    fx.window->k_incre->click();
    fx.window->k_out_sw[1]->click();
    fx.window->k_incre->click();
    fx.window->l_comment->setPlainText(QStringLiteral("未保存のコメント"));
    const QString date = fx.window->l_file_date->text();
    // A pixmap's cacheKey changes when its contents do, and a newly loaded picture has another
    // key, so an equal key later shows that the picture was not loaded again.
    const qint64 picture = fx.window->Image1->pixmap().cacheKey();
    ASSERT_EQ(Module1.photo_index, 2);

    // The second click finds the names already in lower case and must still report, so one message
    // is expected after the first click and two after the second.
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        fx.window->k_komoji->click();

        EXPECT_EQ(tableNames(Module1),
                  (std::vector<std::string>{"dsc00001.jpg", "dsc00002.jpg", "img3.jpg"}));
        EXPECT_EQ(filesIn(fx.work.path()),
                  (std::vector<std::string>{"dsc00001.jpg", "dsc00002.jpg", "img3.jpg"}));
        EXPECT_EQ(fx.window->l_file_name->text(), QStringLiteral("img3.jpg"));
        EXPECT_EQ(fx.dialogs.messages, std::vector<Message>(click, renamedMessage));

        // The box keeps what was typed and the table does not get it yet.
        EXPECT_EQ(fx.window->l_comment->toPlainText(), QStringLiteral("未保存のコメント"));
        EXPECT_TRUE(Module1.comment[2].isEmpty());
        EXPECT_EQ(fx.window->l_file_date->text(), date);
        EXPECT_EQ(fx.window->Image1->pixmap().cacheKey(), picture);
        EXPECT_TRUE(fx.window->k_out_sw[0]->isChecked());
        EXPECT_EQ(Module1.out_flag[1], 1);
        EXPECT_EQ(Module1.photo_index, 2);
    }
}

TEST(RenamingWindow, EmptyTableRenamesNothingAndStillReports)
{
    // A later scan that found nothing leaves the old slots in place.
    WindowRenaming fx({"DSC1.JPG"});
    TestFolder empty;
    // The answer has to be queued before the click that uses it. It names a file in an empty
    // folder, so the scan ends with photo_count at 0.
    fx.dialogs.openFileAnswers.push_back(
        {empty.qpath() + QStringLiteral("/x.jpg"), QStringLiteral("x.jpg")});
    fx.window->k_open->click();
    ASSERT_EQ(Module1.photo_count, 0);
    // Blanked so that the DSC1.JPG expected below can only have been put there by the renaming
    // call, from a slot the count no longer covers.
    fx.window->l_file_name->setText(QString());
    fx.dialogs.messages.clear();

    // A direct call runs the handler even if the button is disabled, which click() would not.
    fx.window->k_komoji_Click();

    EXPECT_EQ(fx.window->l_file_name->text(), QStringLiteral("DSC1.JPG"));
    EXPECT_EQ(fx.dialogs.messages, std::vector<Message>{renamedMessage});
    EXPECT_EQ(filesIn(fx.work.path()), std::vector<std::string>{"DSC1.JPG"});
    EXPECT_TRUE(filesIn(empty.path()).empty());
}

// photos and tableAfter are in slot order, diskAfter in the sorted order of filesIn. afterScan
// runs once the window has read the folder, so it can make the disk differ from the table.
struct FailedRename
{
    const char* what;
    std::vector<std::string> photos; // oldest first
    void (*afterScan)(const fs::path& folder);
    std::vector<std::string> tableAfter;
    std::vector<std::string> diskAfter;
};

void PrintTo(const FailedRename& c, std::ostream* os)
{
    *os << c.what;
}

class RenamingFailure : public ::testing::TestWithParam<FailedRename>
{
};

// The rename that fails is slot 1, DSC1.JPG. Slot 0 is a.jpg by then and stays so, slot 1 has its
// old name again, and slot 2 keeps C.JPG because the work stops at the failure.
TEST_P(RenamingFailure, StopsAtTheSlotAndPutsItsNameBack)
{
    const FailedRename& c = GetParam();
    WindowRenaming fx(c.photos);
    // Read before afterScan, which may delete a file.
    std::map<std::string, QByteArray> contents;
    for (const std::string& name : c.photos)
        contents[name] = fx.work.read(name);
    c.afterScan(fx.work.path());

    fx.window->k_komoji->click();

    EXPECT_EQ(tableNames(Module1), c.tableAfter);
    EXPECT_EQ(filesIn(fx.work.path()), c.diskAfter);
    EXPECT_EQ(fx.window->l_file_name->text(), QStringLiteral("a.jpg"));
    EXPECT_EQ(fx.dialogs.messages,
              (std::vector<Message>{{QStringLiteral("DSC1.JPG の名前を変更できませんでした"),
                                     QStringLiteral("エラー")}}));
    // Every file still holds its own bytes.
    EXPECT_EQ(fx.work.read("a.jpg"), contents["A.JPG"]);
    EXPECT_EQ(fx.work.read("C.JPG"), contents["C.JPG"]);
    // A name is checked only if the case had it and it is still on disk. With
    // lower_case_name_taken both files are compared, so neither can have overwritten the other;
    // with file_removed_after_scan neither is there.
    for (const std::string name : {"DSC1.JPG", "dsc1.jpg"}) {
        if (contents.count(name) != 0 && fs::exists(fx.work.path() / name)) {
            EXPECT_EQ(fx.work.read(name), contents[name]) << name;
        }
    }
}

// In the first case DSC1.JPG would land on dsc1.jpg, a photo of its own, which needs a file system
// that tells the two names apart. In the second its file is gone.
INSTANTIATE_TEST_SUITE_P(Cases, RenamingFailure,
                         ::testing::Values(FailedRename{"lower_case_name_taken",
                                                        {"A.JPG", "DSC1.JPG", "C.JPG", "dsc1.jpg"},
                                                        [](const fs::path&) {},
                                                        {"a.jpg", "DSC1.JPG", "C.JPG", "dsc1.jpg"},
                                                        {"C.JPG", "DSC1.JPG", "a.jpg", "dsc1.jpg"}},
                                           FailedRename{"file_removed_after_scan",
                                                        {"A.JPG", "DSC1.JPG", "C.JPG"},
                                                        [](const fs::path& folder) {
                                                            fs::remove(folder / "DSC1.JPG");
                                                        },
                                                        {"a.jpg", "DSC1.JPG", "C.JPG"},
                                                        {"C.JPG", "a.jpg"}}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
