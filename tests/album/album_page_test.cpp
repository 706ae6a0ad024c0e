/*
 * Checks byte for byte the HTML page that album code builds from a photo list, a title and
 * template lines. Each table row gives that input as short literals together with the variable
 * part of the page; photoList turns the photos into album::Photo, and the test puts the fixed head
 * and end around the expected part. The page is then made in two ways, through a file writer and
 * as rows collected in memory, and both must give the same CP932 bytes. Expected texts are kept in
 * UTF-8 and converted for the comparison, so what CP932 cannot carry has to be spelled out as a
 * character reference.
 */
#include "album/album_page.h"
#include "platform/ansi_text.h"
#include "platform/date_text.h"
#include "support/case_name.h"
#include "support/cp932.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The photo as a table row states it, with the fields in the order in which the rows list them; a
// reordering here has to be carried through every row below. No picture file stands behind it: the
// page is built from this data alone, so the 640 by 480 in the expected IMG lines does not depend
// on a picture's real size.
struct PagePhoto
{
    // Appears twice on the page under different rules. SRC is an address, so "100%#1?.jpg" becomes
    // "100%25%231%3F.jpg" there, while ALT is plain text and keeps it unchanged. Markup characters
    // are escaped in both, as "a&amp;b.jpg" shows, and so are characters outside CP932, as decimal
    // references. Japanese letters and inner spaces stay as they are; only leading spaces turn
    // into %20, and only in SRC.
    QString name;
    // The page prints the date unpadded but the time with two digits: 5, 16, 9, 5 gives
    // "2004年5月16日(日)" and "09:05 ", with a space before the line end. The weekday follows from the
    // fixed year, so another year would change the expected texts.
    int month, day, hour, minute; // 2004
    // Goes onto the page as typed, markup included, so "&" and "<I>" are not escaped as they are
    // in a name. LF, CR LF and a lone CR each count as one break and come out as CR LF, without a
    // BR of their own: the one BR follows the whole comment. An empty comment therefore leaves a
    // bare "<BR>" line.
    QString comment;
    // A left-out photo still counts for the date in the title: with a.jpg of 16 May left out and
    // b.jpg of 17 May shown, the title says 2004/5/16 while the only day heading is 17 May. It
    // leaves no other trace, and one left out in the middle of a day does not repeat that day's
    // heading.
    int leftOut; // 1: not on the page
};

// One page: the input and the text expected for it. The two char pointers own nothing, and the
// tests run long after the table is built, so they must point to literals or to an object that
// lives as long as the program, as notUtf8Body does.
struct PageCase
{
    const char* what;
    std::vector<PagePhoto> photos;
    // Stands in both TITLE, where a space and the first photo's date follow, and H2, where it is
    // alone. An empty title thus gives "<TITLE> 2004/5/16(Sun)</TITLE>" and "<H2></H2>". Its
    // markup is kept, and a line break inside it becomes CR LF in both places.
    QString title;
    // Each line is followed by "<BR>", even an empty one, and its markup is kept. An empty list
    // adds nothing between the H2 line and the first day's HR.
    QStringList templateLines;
    // Each day with a shown photo opens with HR, the date and an empty BR line; each shown photo
    // then gives an IMG line, its time, its comment and another BR line. With every photo left
    // out, the text ends after the template lines, without any HR.
    const char* body; // from the title to the last photo block, UTF-8, CR LF as written
    // Stands last with a default, so a row may omit it, as the rows below do; the case whose
    // result differs by system picks its text in notUtf8Body instead.
    Systems systems = Systems::All;
};

// A byte of a POSIX name that is not UTF-8 is given by its value in the
// address. A Windows name may hold a lone surrogate instead, which no
// encoding carries: its reference stands in both places.
const std::string notUtf8Body = std::string("<TITLE>名前 2004/5/16(Sun)</TITLE>\r\n"
                                            "</HEAD>\r\n"
                                            "<BODY text=\"#000000\" bgcolor=\"#FFFFFF\">\r\n"
                                            "\r\n"
                                            "<H2>名前</H2>\r\n"
                                            "<HR>\r\n"
                                            "2004年5月16日(日)<BR>\r\n"
                                            "<BR>\r\n") +
                                (onWindows ? R"(<IMG SRC="x&#56575;.jpg" ALT="x&#56575;.jpg")"
                                           : R"(<IMG SRC="x%FF.jpg" ALT="x&#65533;.jpg")") +
                                " WIDTH=\"640\" HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
                                "09:06 \r\n"
                                "<BR>\r\n"
                                "<BR>\r\n";

// Shows a failing case by its description; without this GoogleTest would dump the raw bytes of the
// struct. It has to stay in the namespace of PageCase, since GoogleTest finds it by
// argument-dependent lookup.
void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.what;
}

// The head as far as the robots line and the closing block never change.
const char* const pageHead = "<HTML>\r\n"
                             "<HEAD>\r\n"
                             "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                             "charset=Shift_JIS\">\r\n"
                             "<META NAME=\"robots\" CONTENT=\"noindex,nofollow\">\r\n";
// Comes straight after the last photo block, or after the template lines when no photo is shown.
// The four empty lines belong to the expected bytes.
const char* const pageEnd = "\r\n"
                            "\r\n"
                            "\r\n"
                            "\r\n"
                            "</body>\r\n"
                            "</html>\r\n";

// Keeps the order of the rows and does not sort, so the cases list their photos by time
// themselves; two photos of the same minute stay as listed.
std::vector<album::Photo> photoList(const std::vector<PagePhoto>& photos)
{
    std::vector<album::Photo> list;
    // The last field has the opposite sense of leftOut: 0 gives true, a photo that is on the page.
    // Seconds are set to zero, as the page shows minutes only.
    for (const PagePhoto& p : photos)
        list.push_back({p.name, platform::toOleDate({2004, p.month, p.day, p.hour, p.minute, 0, 0}),
                        p.comment, p.leftOut == 0});
    return list;
}

class AlbumPage : public ::testing::TestWithParam<PageCase>
{
};

// The folder is made anew for each case and holds nothing but the page.
TEST_P(AlbumPage, IsWrittenExactly)
{
    const PageCase& c = GetParam();
    const std::vector<album::Photo> photos = photoList(c.photos);
    // Starts from a QByteArray because two plain char pointers cannot be added.
    const QByteArray expectedUtf8 = QByteArray(pageHead) + c.body + pageEnd;
    const QString expectedText = QString::fromUtf8(expectedUtf8);

    // The way the export writes the page: row by row into the open file.
    TestFolder folder;
    {
        platform::AnsiTextWriter file(folder.path() / "index.html");
        // Title and template lines are handed over as functions for the page code to call, not as
        // values; the second route below passes the same data directly.
        album::writeAlbumPage([&file](const QString& row) { file.writeLine(row); }, photos,
                              {[&c] { return c.title; }, [&c] { return c.templateLines; }});
        // Closed before the page is read back, so that the comparison sees the finished file.
        file.close();
    }
    const QByteArray written = folder.read("index.html");

    // The optional is checked with ASSERT, since reading an empty one below would be undefined.
    const auto decoded = utf8FromCp932(written);
    ASSERT_TRUE(decoded) << "the page must be valid Shift_JIS (CP932)";
    // Compared as text first, because a mismatch here prints readably, while the byte comparison
    // below gives the exact verdict: CP932 has characters with two codes, which look alike once
    // decoded.
    EXPECT_EQ(QString::fromUtf8(*decoded), expectedText);
    const auto expectedBytes = cp932FromUtf8(expectedUtf8);
    // Fails when the expected text itself holds a character outside CP932, such as "é" where
    // "&#233;" is meant.
    ASSERT_TRUE(expectedBytes);
    EXPECT_EQ(written, *expectedBytes);

    QByteArray fromRows;
    // Requires that both routes yield the same rows and that writeLine adds exactly CR LF to a
    // row's CP932 bytes.
    for (const QString& row : album::albumPageRows(photos, c.title, c.templateLines))
        fromRows += platform::toAnsi(row) + "\r\n";
    EXPECT_EQ(fromRows, written) << "rows collected in memory";
}

// A raw byte 0xFF of a POSIX name that is not UTF-8; a lone surrogate in a
// Windows name.
const QString lone = QChar(0xDCFF);

INSTANTIATE_TEST_SUITE_P(
    Cases, AlbumPage,
    ::testing::ValuesIn(casesHere<PageCase>(
        {PageCase{"every photo left out",
                  {{"a.jpg", 5, 16, 9, 5, "朝", 1}, {"b.jpg", 5, 17, 10, 0, "", 1}},
                  "旅行",
                  {"ようこそ"},
                  "<TITLE>旅行 2004/5/16(Sun)</TITLE>\r\n"
                  "</HEAD>\r\n"
                  "<BODY text=\"#000000\" bgcolor=\"#FFFFFF\">\r\n"
                  "\r\n"
                  "<H2>旅行</H2>\r\n"
                  "ようこそ<BR>\r\n"},
         PageCase{
             "first photo left out and an empty template",
             {{"a.jpg", 5, 16, 9, 5, "朝", 1}, {"b.jpg", 5, 17, 10, 30, "二日目", 0}},
             "旅行",
             {},
             "<TITLE>旅行 2004/5/16(Sun)</TITLE>\r\n"
             "</HEAD>\r\n"
             "<BODY text=\"#000000\" bgcolor=\"#FFFFFF\">\r\n"
             "\r\n"
             "<H2>旅行</H2>\r\n"
             "<HR>\r\n"
             "2004年5月17日(月)<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"b.jpg\" ALT=\"b.jpg\" WIDTH=\"640\" HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
             "10:30 \r\n"
             "二日目<BR>\r\n"
             "<BR>\r\n"},
         PageCase{
             "empty title and empty comment",
             {{"a.jpg", 5, 16, 9, 5, "", 0}},
             "",
             {"<P>"},
             "<TITLE> 2004/5/16(Sun)</TITLE>\r\n"
             "</HEAD>\r\n"
             "<BODY text=\"#000000\" bgcolor=\"#FFFFFF\">\r\n"
             "\r\n"
             "<H2></H2>\r\n"
             "<P><BR>\r\n"
             "<HR>\r\n"
             "2004年5月16日(日)<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"a.jpg\" ALT=\"a.jpg\" WIDTH=\"640\" HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
             "09:05 \r\n"
             "<BR>\r\n"
             "<BR>\r\n"},
         PageCase{
             "empty template line",
             {{"a.jpg", 5, 18, 23, 59, "夜", 0}},
             "T",
             {"<UL>", "", "</UL>"},
             "<TITLE>T 2004/5/18(Tue)</TITLE>\r\n"
             "</HEAD>\r\n"
             "<BODY text=\"#000000\" bgcolor=\"#FFFFFF\">\r\n"
             "\r\n"
             "<H2>T</H2>\r\n"
             "<UL><BR>\r\n"
             "<BR>\r\n"
             "</UL><BR>\r\n"
             "<HR>\r\n"
             "2004年5月18日(火)<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"a.jpg\" ALT=\"a.jpg\" WIDTH=\"640\" HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
             "23:59 \r\n"
             "夜<BR>\r\n"
             "<BR>\r\n"},
         PageCase{
             "one day around a left-out photo",
             {{"a.jpg", 5, 16, 9, 5, "一", 0},
              {"b.jpg", 5, 16, 12, 0, "二", 1},
              {"c.jpg", 5, 16, 18, 30, "三", 0}},
             "春",
             {},
             "<TITLE>春 2004/5/16(Sun)</TITLE>\r\n"
             "</HEAD>\r\n"
             "<BODY text=\"#000000\" bgcolor=\"#FFFFFF\">\r\n"
             "\r\n"
             "<H2>春</H2>\r\n"
             "<HR>\r\n"
             "2004年5月16日(日)<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"a.jpg\" ALT=\"a.jpg\" WIDTH=\"640\" HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
             "09:05 \r\n"
             "一<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"c.jpg\" ALT=\"c.jpg\" WIDTH=\"640\" HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
             "18:30 \r\n"
             "三<BR>\r\n"
             "<BR>\r\n"},
         PageCase{
             "three days",
             {{"a.jpg", 5, 16, 23, 59, "", 0},
              {"b.jpg", 5, 17, 0, 0, "", 0},
              {"c.jpg", 5, 18, 7, 0, "", 0}},
             "三日間",
             {"見出し"},
             "<TITLE>三日間 2004/5/16(Sun)</TITLE>\r\n"
             "</HEAD>\r\n"
             "<BODY text=\"#000000\" bgcolor=\"#FFFFFF\">\r\n"
             "\r\n"
             "<H2>三日間</H2>\r\n"
             "見出し<BR>\r\n"
             "<HR>\r\n"
             "2004年5月16日(日)<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"a.jpg\" ALT=\"a.jpg\" WIDTH=\"640\" HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
             "23:59 \r\n"
             "<BR>\r\n"
             "<BR>\r\n"
             "<HR>\r\n"
             "2004年5月17日(月)<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"b.jpg\" ALT=\"b.jpg\" WIDTH=\"640\" HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
             "00:00 \r\n"
             "<BR>\r\n"
             "<BR>\r\n"
             "<HR>\r\n"
             "2004年5月18日(火)<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"c.jpg\" ALT=\"c.jpg\" WIDTH=\"640\" HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
             "07:00 \r\n"
             "<BR>\r\n"
             "<BR>\r\n"},
         PageCase{
             "markup typed by the user stays",
             {{"a.jpg", 5, 16, 9, 5, "<I>花</I> &amp; <A HREF=\"x.html\">x</A> &", 0}},
             "<B>春 & 夏</B>",
             {"<A HREF=\"../\">戻る</A>"},
             "<TITLE><B>春 & 夏</B> 2004/5/16(Sun)</TITLE>\r\n"
             "</HEAD>\r\n"
             "<BODY text=\"#000000\" bgcolor=\"#FFFFFF\">\r\n"
             "\r\n"
             "<H2><B>春 & 夏</B></H2>\r\n"
             "<A HREF=\"../\">戻る</A><BR>\r\n"
             "<HR>\r\n"
             "2004年5月16日(日)<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"a.jpg\" ALT=\"a.jpg\" WIDTH=\"640\" HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
             "09:05 \r\n"
             "<I>花</I> &amp; <A HREF=\"x.html\">x</A> &<BR>\r\n"
             "<BR>\r\n"},
         PageCase{"characters that cp932 cannot carry",
                  // Look-alikes, too: the page says what was typed.
                  {{"café〜.jpg", 5, 16, 9, 5, "楽しい😀 ¥500", 0}},
                  "Café 😀",
                  {"ñ한"},
                  "<TITLE>Caf&#233; &#128512; 2004/5/16(Sun)</TITLE>\r\n"
                  "</HEAD>\r\n"
                  "<BODY text=\"#000000\" bgcolor=\"#FFFFFF\">\r\n"
                  "\r\n"
                  "<H2>Caf&#233; &#128512;</H2>\r\n"
                  "&#241;&#54620;<BR>\r\n"
                  "<HR>\r\n"
                  "2004年5月16日(日)<BR>\r\n"
                  "<BR>\r\n"
                  "<IMG SRC=\"caf&#233;&#12316;.jpg\" ALT=\"caf&#233;&#12316;.jpg\" WIDTH=\"640\" "
                  "HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
                  "09:05 \r\n"
                  "楽しい&#128512; &#165;500<BR>\r\n"
                  "<BR>\r\n"},
         PageCase{
             "special characters in names",
             {{"a&b.jpg", 5, 16, 9, 0, "", 0},
              {"&copy.jpg", 5, 16, 9, 1, "", 0},
              {"<x>.jpg", 5, 16, 9, 2, "", 0},
              {"say \"hi\".jpg", 5, 16, 9, 3, "", 0},
              {"100%#1?.jpg", 5, 16, 9, 4, "", 0},
              {"nel\u0085.jpg", 5, 16, 9, 4, "next\u0085line", 0},
              {"my photo 日本.jpg", 5, 16, 9, 5, "", 0}},
             "名前",
             {},
             "<TITLE>名前 2004/5/16(Sun)</TITLE>\r\n"
             "</HEAD>\r\n"
             "<BODY text=\"#000000\" bgcolor=\"#FFFFFF\">\r\n"
             "\r\n"
             "<H2>名前</H2>\r\n"
             "<HR>\r\n"
             "2004年5月16日(日)<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"a&amp;b.jpg\" ALT=\"a&amp;b.jpg\" WIDTH=\"640\" HEIGHT=\"480\" "
             "VSPACE=\"5\"><BR>\r\n"
             "09:00 \r\n"
             "<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"&amp;copy.jpg\" ALT=\"&amp;copy.jpg\" WIDTH=\"640\" HEIGHT=\"480\" "
             "VSPACE=\"5\"><BR>\r\n"
             "09:01 \r\n"
             "<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"&lt;x&gt;.jpg\" ALT=\"&lt;x&gt;.jpg\" WIDTH=\"640\" HEIGHT=\"480\" "
             "VSPACE=\"5\"><BR>\r\n"
             "09:02 \r\n"
             "<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"say &quot;hi&quot;.jpg\" ALT=\"say &quot;hi&quot;.jpg\" WIDTH=\"640\" "
             "HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
             "09:03 \r\n"
             "<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"100%25%231%3F.jpg\" ALT=\"100%#1?.jpg\" WIDTH=\"640\" HEIGHT=\"480\" "
             "VSPACE=\"5\"><BR>\r\n"
             "09:04 \r\n"
             "<BR>\r\n"
             "<BR>\r\n"
             // A control after ASCII's: by its bytes in the address, as U+FFFD
             // in text, where HTML would read its reference as another.
             "<IMG SRC=\"nel%C2%85.jpg\" ALT=\"nel&#65533;.jpg\" WIDTH=\"640\" HEIGHT=\"480\" "
             "VSPACE=\"5\"><BR>\r\n"
             "09:04 \r\n"
             "next&#65533;line<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"my photo 日本.jpg\" ALT=\"my photo 日本.jpg\" WIDTH=\"640\" "
             "HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
             "09:05 \r\n"
             "<BR>\r\n"
             "<BR>\r\n"},
         PageCase{"a name that is not utf-8",
                  {{"x" + lone + ".jpg", 5, 16, 9, 6, "", 0}},
                  "名前",
                  {},
                  notUtf8Body.c_str()},
         // A URL reads "\" as "/", "photo:" as a scheme, drops tabs and line
         // breaks, and the spaces that begin it; a line break would also end
         // a page line without CR.
         PageCase{"names that a URL would misread",
                  {{"a\\b.jpg", 5, 16, 9, 0, "", 0},
                   {"photo:1.jpg", 5, 16, 9, 1, "", 0},
                   {"tab\tline\nend\r.jpg", 5, 16, 9, 2, "", 0},
                   {" lead and trail .jpg", 5, 16, 9, 3, "", 0},
                   {"  two.jpg", 5, 16, 9, 4, "", 0}},
                  "URL",
                  {},
                  "<TITLE>URL 2004/5/16(Sun)</TITLE>\r\n"
                  "</HEAD>\r\n"
                  "<BODY text=\"#000000\" bgcolor=\"#FFFFFF\">\r\n"
                  "\r\n"
                  "<H2>URL</H2>\r\n"
                  "<HR>\r\n"
                  "2004年5月16日(日)<BR>\r\n"
                  "<BR>\r\n"
                  "<IMG SRC=\"a%5Cb.jpg\" ALT=\"a\\b.jpg\" WIDTH=\"640\" HEIGHT=\"480\" "
                  "VSPACE=\"5\"><BR>\r\n"
                  "09:00 \r\n"
                  "<BR>\r\n"
                  "<BR>\r\n"
                  "<IMG SRC=\"photo%3A1.jpg\" ALT=\"photo:1.jpg\" WIDTH=\"640\" HEIGHT=\"480\" "
                  "VSPACE=\"5\"><BR>\r\n"
                  "09:01 \r\n"
                  "<BR>\r\n"
                  "<BR>\r\n"
                  "<IMG SRC=\"tab%09line%0Aend%0D.jpg\" ALT=\"tab&#9;line&#10;end&#13;.jpg\" "
                  "WIDTH=\"640\" HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
                  "09:02 \r\n"
                  "<BR>\r\n"
                  "<BR>\r\n"
                  "<IMG SRC=\"%20lead and trail .jpg\" ALT=\" lead and trail .jpg\" "
                  "WIDTH=\"640\" HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
                  "09:03 \r\n"
                  "<BR>\r\n"
                  "<BR>\r\n"
                  "<IMG SRC=\"%20%20two.jpg\" ALT=\"  two.jpg\" "
                  "WIDTH=\"640\" HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
                  "09:04 \r\n"
                  "<BR>\r\n"
                  "<BR>\r\n"},
         PageCase{
             "title with a line break",
             {{"a.jpg", 5, 16, 9, 5, "", 0}},
             "一\n二",
             {},
             "<TITLE>一\r\n二 2004/5/16(Sun)</TITLE>\r\n"
             "</HEAD>\r\n"
             "<BODY text=\"#000000\" bgcolor=\"#FFFFFF\">\r\n"
             "\r\n"
             "<H2>一\r\n二</H2>\r\n"
             "<HR>\r\n"
             "2004年5月16日(日)<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"a.jpg\" ALT=\"a.jpg\" WIDTH=\"640\" HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
             "09:05 \r\n"
             "<BR>\r\n"
             "<BR>\r\n"},
         PageCase{
             "comment with line breaks",
             {{"a.jpg", 5, 16, 9, 5, "一行目\n二行目\r\n\r\n三行目\r四行目", 0},
              {"b.jpg", 5, 16, 9, 6, "最後に改行\n", 0}},
             "改行",
             {},
             "<TITLE>改行 2004/5/16(Sun)</TITLE>\r\n"
             "</HEAD>\r\n"
             "<BODY text=\"#000000\" bgcolor=\"#FFFFFF\">\r\n"
             "\r\n"
             "<H2>改行</H2>\r\n"
             "<HR>\r\n"
             "2004年5月16日(日)<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"a.jpg\" ALT=\"a.jpg\" WIDTH=\"640\" HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
             "09:05 \r\n"
             "一行目\r\n"
             "二行目\r\n"
             "\r\n"
             "三行目\r\n"
             "四行目<BR>\r\n"
             "<BR>\r\n"
             "<IMG SRC=\"b.jpg\" ALT=\"b.jpg\" WIDTH=\"640\" HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
             "09:06 \r\n"
             "最後に改行\r\n"
             "<BR>\r\n"
             "<BR>\r\n"}})),
    CaseName());

} // namespace
