// Templates (def_list.txt) that are huge, binary, in odd line ends or in
// either of the encodings a user's editor may save: the export completes and
// the page carries the lines.

#include "hostile_support.h"
#include "support/case_name.h"
#include "support/cp932.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Follows the folder path in the message that reports a finished export.
const QString created = QStringLiteral("の下にshowcase を作成しました");

struct TemplateCase
{
    const char* what;
    // Called inside the test body, so a big input is built when its case runs and not while the
    // cases are registered.
    std::function<QByteArray()> make;
    // The rows the page must hold (a character that CP932 lacks as its
    // reference); for big inputs a few of them and the count.
    std::function<void(const QStringList& rows, const QByteArray& input)> check;
};

// Lets GoogleTest print the case's name instead of the bytes of the struct.
void PrintTo(const TemplateCase& c, std::ostream* os)
{
    *os << c.what;
}

QByteArray cp932(const QString& text)
{
    return cp932FromUtf8(text.toUtf8()).value();
}

// The template rows the page must hold for `lines`.
std::function<void(const QStringList&, const QByteArray&)> rowsAre(QStringList lines)
{
    // The lines are captured by value, because the returned function is kept in a TemplateCase
    // long after this call has ended. The input is not needed when the rows are spelled out.
    return [lines](const QStringList& rows, const QByteArray&) {
        QStringList expected;
        for (const QString& line : lines)
            expected.append(line + QStringLiteral("<BR>"));
        EXPECT_EQ(rows, expected);
    };
}

// Lines of raw bytes, as the reader must split them: CR LF, CR or LF.
qsizetype lineCount(const QByteArray& bytes)
{
    qsizetype lines = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        ++lines;
        // Steps over the LF of a pair so that it does not count again. LF followed by CR is not a
        // pair and counts as two.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last line end is one more line. "a\n\rb" has two line ends and a rest, so 3;
    // "a\r\n" leaves no rest, so 1; empty input gives 0.
    return lines + (start < bytes.size() ? 1 : 0);
}

QByteArray tenMegabytes()
{
    QByteArray bytes;
    // The loop stops after the row that crosses 10 MB; the spare 200 bytes hold that row's overrun
    // without a reallocation.
    bytes.reserve(10 * 1024 * 1024 + 200);
    for (int i = 0; bytes.size() < 10 * 1024 * 1024; ++i)
        bytes +=
            QStringLiteral("%1行目: テンプレートの行です。<B>太字</B> & 記号\r\n").arg(i).toUtf8();
    return bytes;
}

class HostileTemplate : public ::testing::TestWithParam<TemplateCase>
{
};

TEST_P(HostileTemplate, ExportCompletesAndThePageHoldsTheLines)
{
    TestFolder work;
    work.writeJpeg("a.jpg", localTime(2004, 5, 16, 9, 0, 0));
    const QByteArray input = GetParam().make();
    hostile::Session session(work.qpath() + QStringLiteral("/a.jpg"), input);
    // Discards whatever the start has shown, so that the count below covers the export alone.
    session.newMessages();

    session.exportAlbum();
    const auto messages = session.newMessages();
    // One message announces the export and one reports its result.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages.back().text, work.qpath() + created);
    EXPECT_EQ(session.dialogs.openedDocuments.size(), 1);

    const QByteArray page = hostile::readBytes(work.path() / "showcase/index.html");
    // The closing tags show that the page was written to its end, whatever bytes the template
    // held.
    EXPECT_TRUE(page.endsWith("</body>\r\n</html>\r\n"));
    EXPECT_EQ(hostile::imageTargets(page), std::vector<std::string>{"a.jpg"});
    GetParam().check(hostile::templateRows(page), input);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, HostileTemplate,
    ::testing::Values(
        TemplateCase{
            "10 MB", tenMegabytes,
            [](const QStringList& rows, const QByteArray& input) {
                // Stops here on a mismatch, because front() and back() below need at least one
                // row.
                ASSERT_EQ(rows.size(), lineCount(input));
                EXPECT_EQ(rows.front(),
                          QStringLiteral("0行目: テンプレートの行です。<B>太字</B> & 記号<BR>"));
                // Rows are numbered from 0, so the last number is one less than the count.
                const qsizetype last = rows.size() - 1;
                EXPECT_EQ(rows.back(),
                          QStringLiteral("%1行目: テンプレートの行です。<B>太字</B> & 記号<BR>")
                              .arg(last));
            }},
        TemplateCase{"binary",
                     [] {
                         QByteArray bytes = hostile::randomBytes(256 * 1024, 11);
                         // Puts a NUL into the input whatever the generator gave, so that code
                         // which takes it for the end of the text loses rows and fails the count.
                         bytes[100] = '\0';
                         return bytes;
                     },
                     [](const QStringList& rows, const QByteArray& input) {
                         // Just the count is compared. Two of the 256 byte values end a line, so
                         // 262144 random bytes give roughly 2000 rows with CR, LF and a few pairs
                         // mixed.
                         EXPECT_EQ(rows.size(), lineCount(input));
                     }},
        TemplateCase{"CR only", [] { return QByteArray("一行目\r二行目\r三行目"); },
                     rowsAre({"一行目", "二行目", "三行目"})},
        TemplateCase{"mixed line ends", [] { return QByteArray("a\r\nb\nc\rd\n\n\re\r\n\r\n"); },
                     rowsAre({"a", "b", "c", "d", "", "", "e", ""})},
        TemplateCase{"LF CR is two line ends", [] { return QByteArray("a\n\rb"); },
                     rowsAre({"a", "", "b"})},
        TemplateCase{
            "CP932",
            [] {
                // The second row has half-width katakana, which take one byte each in CP932, and
                // two characters from its vendor extensions, which plain Shift_JIS lacks.
                return cp932(QStringLiteral(
                    "表示ソフトの予定表\r\nｶﾀｶﾅと①と髙\r\n<A HREF=\"x.html\">リンク</A>"));
            },
            rowsAre({"表示ソフトの予定表", "ｶﾀｶﾅと①と髙", "<A HREF=\"x.html\">リンク</A>"})},
        TemplateCase{"CP932 cut after a lead byte",
                     [] { return cp932(QStringLiteral("表\r\n")) + QByteArray("\x95"); },
                     rowsAre({"表", "&#65533;"})},
        TemplateCase{"UTF-8 with a byte-order mark",
                     [] { return QByteArray("\xEF\xBB\xBFはじめ\r\n終わり 🎉\r\n"); },
                     rowsAre({"はじめ", "終わり &#127881;"})},
        TemplateCase{"empty", [] { return QByteArray(); }, rowsAre({})},
        TemplateCase{"a byte-order mark alone", [] { return QByteArray("\xEF\xBB\xBF"); },
                     rowsAre({})}),
    CaseName());

// A folder where the template belongs: the export fails with its message,
// and the page keeps the rows written before it.
TEST(HostileTemplateFile, AFolderInItsPlaceFailsTheExport)
{
    TestFolder work;
    work.writeJpeg("a.jpg", localTime(2004, 5, 16, 9, 0, 0));
    hostile::Session session(work.qpath() + QStringLiteral("/a.jpg"));
    // The session's constructor wrote the file, so it must be removed before a folder can take its
    // name.
    std::filesystem::remove(session.program.path() / "def_list.txt");
    std::filesystem::create_directory(session.program.path() / "def_list.txt");
    session.newMessages();

    session.exportAlbum();
    const auto messages = session.newMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages.back(), (ScriptedDialogs::Message{QStringLiteral("作成に失敗しました"),
                                                         QStringLiteral("エラー")}));
    EXPECT_TRUE(session.dialogs.openedDocuments.isEmpty());
    const QByteArray page = hostile::readBytes(work.path() / "showcase/index.html");
    // The page stops at the heading with the title that exportAlbum() answers by default; the
    // template rows would have followed it.
    EXPECT_TRUE(textFromCp932(page).endsWith(QStringLiteral("<H2>題名</H2>\r\n")));
}

} // namespace
