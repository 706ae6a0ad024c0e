#include "platform/native_names.h"
#include "support/case_name.h"

#include <gtest/gtest.h>
#include <string>

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

struct NameCase
{
    const char* what;
    std::string native;
    QString name; // as the program holds it
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.what;
}

class NativeNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(NativeNames, CarryEveryByteThroughAndBack)
{
    // Each direction is compared with the table on its own, since two errors that cancel out would
    // pass a plain round trip.
    const NameCase& c = GetParam();
    EXPECT_EQ(platform::nameFromNative(c.native), c.name);
    EXPECT_EQ(platform::nameToNative(c.name), c.native);
}

// Takes int, because a signed char would make 0xe9 negative and land below U+DC00; as written it
// gives U+DCE9.
QString escapes(std::initializer_list<int> rawBytes)
{
    QString out;
    for (const int b : rawBytes)
        out += QChar(0xDC00 + b);
    return out;
}

// In the Shift_JIS row the last byte before the dot, 0x7b, is plain ASCII and stays "{". U+10080
// is D800 DC80 in UTF-16, so the pair must be read before a lone DC80 is taken for byte 0x80.
INSTANTIATE_TEST_SUITE_P(
    Cases, NativeNames,
    ::testing::Values(NameCase{"ascii", "dsc00001.jpg", QStringLiteral("dsc00001.jpg")},
                      NameCase{"japanese", "写真 1.jpg", QString::fromUtf8("写真 1.jpg")},
                      NameCase{"supplementary character", "\xf0\x9f\x98\x80.jpg",
                               QString::fromUcs4(U"\U0001F600.jpg")},
                      // Its low half lies in the range that carries raw bytes.
                      NameCase{"pair with a low half like an escape", "\xf0\x90\x82\x80\x80",
                               QString::fromUcs4(U"\U00010080") + escapes({0x80})},
                      NameCase{"shift_jis bytes", "\x93\xfa\x96\x7b.jpg",
                               escapes({0x93, 0xfa, 0x96}) + QStringLiteral("{.jpg")},
                      NameCase{"latin-1 byte", "caf\xe9.jpg",
                               QStringLiteral("caf") + escapes({0xe9}) + QStringLiteral(".jpg")},
                      NameCase{"cut-off sequence", "\xe6\x97", escapes({0xe6, 0x97})},
                      NameCase{"overlong form", "\xc0\xaf", escapes({0xc0, 0xaf})},
                      // The UTF-8 form of an escape character must not read as that escape.
                      NameCase{"encoded surrogate", "\xed\xb2\x80", escapes({0xed, 0xb2, 0x80})},
                      NameCase{"beyond U+10FFFF", "\xf4\x90\x80\x80",
                               escapes({0xf4, 0x90, 0x80, 0x80})},
                      NameCase{"every high byte", "\x80\x81\xbf\xc0\xc1\xf5\xff",
                               escapes({0x80, 0x81, 0xbf, 0xc0, 0xc1, 0xf5, 0xff})}),
    CaseName());

} // namespace

namespace {

// The desktop is handed the page by its URL: a folder whose name is not
// UTF-8 (Shift_JIS from a card) is named by its own bytes, not by those of
// the characters that stand for them.
TEST(FileUrl, NamesEveryByteOfThePath)
{
    const QString path =
        platform::nameFromNative("/tmp/sj_\x8e\xca\x90\x5e/my page/\xe5\x86\x99.html");
    EXPECT_EQ(platform::fileUrl(path).toEncoded(),
              QByteArray("file:///tmp/sj_%8E%CA%90%5E/my%20page/%E5%86%99.html"));
}

} // namespace
