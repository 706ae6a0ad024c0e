/*
 * Pins down the exact bytes and lines that the CP932 text code gives, in three parts: turning a
 * text into bytes, writing such lines to a file, and reading a file's bytes back as lines. The
 * conversion and the reader run over tables of cases, so a new rule there is one more row, while
 * the writer has tests of its own. The tables spell out the expected result by hand instead of
 * computing it with the code under test. Failures on the disk must surface as FileError, from the
 * constructor, a write or the close.
 */
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "support/case_name.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using platform::FileError;

// Malformed UTF-8 comes out as U+FFFD, and so would an encoded lone surrogate, which is why the
// cases that need one build it from a QChar.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The length comes from the string, so a zero byte inside it would not cut the array short.
QByteArray bytes(const std::string& s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

struct EncodeCase
{
    const char* what;
    QString text;
    std::string expected;
    // A row that holds on one system alone says so here; the others keep the default.
    Systems systems = Systems::All;
};

// GoogleTest finds this by the argument's namespace, so it has to stay in the same one as the
// struct.
void PrintTo(const EncodeCase& c, std::ostream* os)
{
    *os << c.what;
}

class ToAnsi : public ::testing::TestWithParam<EncodeCase>
{
};

TEST_P(ToAnsi, GivesCp932OrCharacterReferences)
{
    // Compared as spaced hex, so that a failure shows readable byte pairs such as "93 fa" even
    // where the bytes are no valid text.
    EXPECT_EQ(platform::toAnsi(GetParam().text).toHex(' '), bytes(GetParam().expected).toHex(' '));
}

QString repeated(const char* piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += u(piece);
    return out;
}

std::string repeatedBytes(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A surrogate pair gives one reference for its whole code point, so U+1F600 becomes 128512, while
// a surrogate without its partner gives its own value: 0xD800 is 55296. The long text puts 6000
// bytes of kanji ahead of its reference. A literal is split after an escape when a hex digit
// follows, since "\x80b" would be read as a single escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToAnsi,
    ::testing::ValuesIn(casesHere<EncodeCase>(
        {EncodeCase{"ascii and markup unchanged", u("<a href=\"x\">&amp;</a>\t"),
                    "<a href=\"x\">&amp;</a>\t"},
         EncodeCase{"japanese", u("日本語のかな、カナ"),
                    "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x82\xa9\x82\xc8\x81\x41\x83\x4a\x83\x69"},
         EncodeCase{"half-width kana", u("ｶﾒﾗ"), "\xb6\xd2\xd7"},
         EncodeCase{"windows extensions", u("①髙"), "\x87\x40\xfb\xfc"},
         EncodeCase{"emoji", u("a😀b"), "a&#128512;b"},
         EncodeCase{"accented letters", u("café Crème"), "caf&#233; Cr&#232;me"},
         EncodeCase{"hangul and a kanji", u("한日"), "&#54620;\x93\xfa"},
         EncodeCase{"lone high surrogate",
                    QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), "a&#55296;b"},
         EncodeCase{"lone low surrogate at the end", QStringLiteral("x") + QChar(0xDC80),
                    "x&#56448;"},
         EncodeCase{"high surrogate at the end", u("日") + QChar(0xD83D), "\x93\xfa&#55357;"},
         EncodeCase{"empty", QString(), ""},
         // Longer than one conversion buffer, with a reference after the cut.
         EncodeCase{"long text", repeated("日", 3000) + u("é日"),
                    repeatedBytes("\x93\xfa", 3000) + "&#233;\x93\xfa"},
         // Characters that CP932 holds only as look-alikes (WAVE DASH as
         // FULLWIDTH TILDE, YEN SIGN as the backslash's code), which a browser
         // reads as those: their references, between characters that convert.
         EncodeCase{"look-alikes", u("〜¥−‖¢—‾£¬¦"),
                    "&#12316;&#165;&#8722;&#8214;&#162;&#8212;&#8254;&#163;&#172;&#166;"},
         // HTML reads their references as other characters (&#133; as "…");
         // Shift_JIS reads the byte 0x80 as U+0080.
         EncodeCase{"controls after ascii's", QStringLiteral("a\u0080b\u0085\u009F"),
                    "a\x80"
                    "b&#65533;&#65533;"},
         // Windows' table gives them single bytes that browsers read as none.
         EncodeCase{"private characters of windows' table", QStringLiteral("\uF8F0x\uF8F3"),
                    "&#63728;x&#63731;"},
         EncodeCase{"a look-alike among text", u("入場料¥500"),
                    "\x93\xfc\x8f\xea\x97\xbf&#165;500"},
         EncodeCase{"their fullwidth forms", u("～￥－∥￠―"),
                    "\x81\x60\x81\x8f\x81\x7c\x81\x61\x81\x91\x81\x5c"}})),
    CaseName());

TEST(AnsiTextWriter, WritesEachLineInCp932EndedWithCrLf)
{
    TestFolder folder;
    // These 42 bytes outnumber the 26 written below, so a file that was not emptied on opening
    // would keep an old tail and fail the comparison.
    folder.write("page.html", "an older and longer file that must go away");
    {
        // The block ends the writer's life before the file is read back.
        platform::AnsiTextWriter writer(folder.path() / "page.html");
        writer.writeLine(QStringLiteral("<HTML>"));
        writer.writeLine(QString());
        writer.writeLine(u("日本 😀"));
        writer.close();
    }
    EXPECT_EQ(folder.read("page.html"), QByteArray("<HTML>\r\n\r\n\x93\xfa\x96\x7b &#128512;\r\n"));
}

TEST(AnsiTextWriter, ReportsAFileThatCannotBeCreated)
{
    TestFolder folder;
    // The folder "missing" is never made, so the constructor itself has to throw.
    EXPECT_THROW(platform::AnsiTextWriter(folder.path() / "missing" / "page.html"), FileError);
}

TEST(AnsiTextWriter, ReportsWritesThatFail)
{
    if (onWindows)
        GTEST_SKIP() << "Windows has no device that refuses every write, as /dev/full does";
    // A full device takes nothing: the failure shows at the latest on close.
    EXPECT_THROW(
        {
            platform::AnsiTextWriter writer("/dev/full");
            writer.writeLine(QStringLiteral("<HTML>"));
            writer.close();
        },
        FileError);

    // Built outside any EXPECT_THROW: opening the device must succeed, and only the writes fail.
    platform::AnsiTextWriter writer("/dev/full");
    // Each "x" is one byte in CP932, so the line has 200000 bytes and cannot wait in a buffer
    // until the close.
    const QString longLine(200000, QLatin1Char('x'));
    EXPECT_THROW(writer.writeLine(longLine), FileError) << "a write larger than any buffer";
    // Either statement may be the one that throws: the close after the failed write, or else the
    // write to a closed file.
    EXPECT_THROW(
        {
            writer.close();
            writer.writeLine(QStringLiteral("after close"));
        },
        FileError);
}

struct ReadCase
{
    const char* what;
    std::string fileBytes;
    // The expected lines without their line ends; an empty list means that the file has no line at
    // all.
    std::vector<const char*> lines; // UTF-8
    Systems systems = Systems::All;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.what;
}

class ReadTextLines : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ReadTextLines, SplitsAndDecodes)
{
    TestFolder folder;
    // Written as raw bytes, so the line ends under test reach the disk as the case spells them.
    const auto file = folder.write("def_list.txt", bytes(GetParam().fileBytes));
    QStringList expected;
    for (const char* line : GetParam().lines)
        expected.append(u(line));
    EXPECT_EQ(platform::readTextLines(file), expected);
}

// In "mixed", CR LF counts as one end but LF CR as two, which gives the empty line between "d" and
// "e". A line end closes a line and opens none: "\r\n" is one empty line, and an empty file has
// none. The bytes C0 AF look like a two-byte UTF-8 sequence but are not valid as one, so they are
// read as two half-width kana.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTextLines,
    ::testing::ValuesIn(casesHere<ReadCase>(
        {ReadCase{"empty file", "", {}}, ReadCase{"crlf", "a\r\nb\r\n", {"a", "b"}},
         ReadCase{"cr", "a\rb\r", {"a", "b"}}, ReadCase{"lf", "a\nb\n", {"a", "b"}},
         ReadCase{"mixed", "a\rb\nc\r\nd\n\re", {"a", "b", "c", "d", "", "e"}},
         ReadCase{"last line without end", "a\r\nb", {"a", "b"}},
         ReadCase{"empty line in the middle", "a\r\n\r\nb\r\n", {"a", "", "b"}},
         ReadCase{"only a line end", "\r\n", {""}}, ReadCase{"two empty lines", "\n\n", {"", ""}},
         ReadCase{
             "cp932", "\x93\xfa\x96\x7b\r\n<B>\x83\x4a\x83\x69</B>\r\n", {"日本", "<B>カナ</B>"}},
         ReadCase{"cp932 half-width kana", "\xb6\xd2\xd7", {"ｶﾒﾗ"}},
         ReadCase{"cp932 that starts like utf-8", "\xc0\xaf", {"ﾀｯ"}},
         ReadCase{"utf-8", "日本\nカナ", {"日本", "カナ"}},
         ReadCase{"utf-8 with byte-order mark", "\xef\xbb\xbf<P>日本</P>\r\n", {"<P>日本</P>"}},
         ReadCase{"byte-order mark alone", "\xef\xbb\xbf", {}},
         // A lead byte whose second byte makes no character: the second
         // byte is read on its own.
         ReadCase{"pairs that are no cp932",
                  "a\x81\x20"
                  "b\x85\x40"
                  "c\r\nd\x93",
                  {"a� b�@c", "d�"}},
         // Single bytes that POSIX's converter leaves out of CP932 and
         // Windows' table maps (0x80 to U+0080; wine's, unlike Windows', leaves
         // 0xA0 and 0xFD out as well).
         ReadCase{"bytes that are no cp932",
                  "a\x80"
                  "b\xa0"
                  "c\xfd\r\nd\x93",
                  {"a�b�c�", "d�"},
                  Systems::Posix},
         ReadCase{"0x80 in windows' table",
                  "a\x80"
                  "b",
                  {"a\u0080b"},
                  Systems::Windows}})),
    CaseName());

TEST(ReadTextLines, FailsOnAMissingFileAndOnAFolder)
{
    TestFolder folder;
    EXPECT_THROW(platform::readTextLines(folder.path() / "def_list.txt"), FileError);
    // The same name now leads to a folder. POSIX lets a folder be opened for reading and fails
    // only the read, so this reaches another failure than the missing file does.
    std::filesystem::create_directory(folder.path() / "def_list.txt");
    EXPECT_THROW(platform::readTextLines(folder.path() / "def_list.txt"), FileError);
}

} // namespace
