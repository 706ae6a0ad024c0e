/*
 * Holds one fixed album as input and as expected output. The rows in albumPhotos() feed both the
 * JPEG files and the in-memory list, while the page bytes are spelled out by hand, so a changed
 * row, title or template must be carried into the expected text too. RecordingDialogs notes a call
 * first and then lets ScriptedDialogs answer it.
 */
#include "album_fixture.h"

#include "platform/date_text.h"
#include "platform/native_names.h"

#include <algorithm>

const std::vector<AlbumPhoto>& albumPhotos()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The expected page relies on the rising times for one heading per day, and it drops
    // the seconds: 18:45:59 shows as 18:45, not 18:46.
    static const std::vector<AlbumPhoto> photos{
        {"DSC0001.JPG", localTime(2004, 5, 16, 9, 5, 7), QStringLiteral("朝の<b>海</b> & 空"),
         false},
        {"dsc0002.jpg", localTime(2004, 5, 16, 10, 30, 0), QStringLiteral("載せない"), true},
        {"海 1.jpg", localTime(2004, 5, 16, 18, 45, 59), QString(), false},
        {"dsc0004.jpg", localTime(2004, 5, 17, 7, 0, 0), QStringLiteral("二日目"), false},
    };
    return photos;
}

void writeAlbumPhotos(const TestFolder& folder)
{
    int width = 40;
    // The increase comes before the call, so the widths are 48, 56, 64 and 72. The left-out photo
    // gets a file too.
    for (const AlbumPhoto& photo : albumPhotos())
        folder.writeJpeg(photo.name, photo.mtime, width += 8, 30);
}

std::vector<album::Photo> albumPhotoList()
{
    std::vector<album::Photo> list;
    // A left-out photo stays in the list with its flag turned round: leftOut true becomes included
    // false.
    for (const AlbumPhoto& photo : albumPhotos())
        list.push_back({QString::fromStdString(photo.name), platform::oleDateFromTime(photo.mtime),
                        photo.comment, !photo.leftOut});
    return list;
}

album::WorkFolder workFolder(const TestFolder& folder)
{
    return {folder.qpath(), folder.qpath()};
}

QByteArray albumTemplate()
{
    // ようこそ / (empty) / <A HREF="../">戻る</A>
    return QByteArray("\x82\xe6\x82\xa4\x82\xb1\x82\xbb\r\n"
                      "\r\n"
                      "<A HREF=\"../\">\x96\xdf\x82\xe9</A>\r\n");
}

const QString albumTitle = QStringLiteral("旅の記録 <春>&");
// The second byte of a CP932 character can be plain ASCII: 記 is 8B 4C, written \x8bL, and 録 is 98
// 5E, written \x98^.
const std::string albumTitleAnsi = "\x97\xb7\x82\xcc\x8bL\x98^ <\x8ft>&";

std::string expectedHead(const std::string& ansiTitle)
{
    return "<HTML>\r\n"
           "<HEAD>\r\n"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
           "<META NAME=\"robots\" CONTENT=\"noindex,nofollow\">\r\n"
           "<TITLE>" +
           ansiTitle +
           " 2004/5/16(Sun)</TITLE>\r\n"
           "</HEAD>\r\n"
           "<BODY text=\"#000000\" bgcolor=\"#FFFFFF\">\r\n"
           "\r\n"
           "<H2>" +
           ansiTitle + "</H2>\r\n";
}

// Some literals are split because a hex escape takes in every hex digit that follows: in one
// literal, \x8e16 would be read as a single escape instead of the byte 8E and the day 16. The C
// that ends 海 (8A 43) needs the same split.
std::string expectedPage(const std::string& ansiTitle)
{
    return expectedHead(ansiTitle) +
           // The template.
           "\x82\xe6\x82\xa4\x82\xb1\x82\xbb<BR>\r\n"
           "<BR>\r\n"
           "<A HREF=\"../\">\x96\xdf\x82\xe9</A><BR>\r\n"
           // 2004年5月16日(日)
           "<HR>\r\n"
           "2004\x94N5\x8c\x8e"
           "16\x93\xfa(\x93\xfa)<BR>\r\n"
           "<BR>\r\n"
           "<IMG SRC=\"DSC0001.JPG\" ALT=\"DSC0001.JPG\" WIDTH=\"640\" HEIGHT=\"480\" "
           "VSPACE=\"5\"><BR>\r\n"
           "09:05 \r\n"
           // 朝の<b>海</b> & 空
           "\x92\xa9\x82\xcc<b>\x8a"
           "C</b> & \x8b\xf3<BR>\r\n"
           "<BR>\r\n"
           // 海 1.jpg, no comment
           "<IMG SRC=\"\x8a"
           "C 1.jpg\" ALT=\"\x8a"
           "C 1.jpg\" WIDTH=\"640\" HEIGHT=\"480\" VSPACE=\"5\"><BR>\r\n"
           "18:45 \r\n"
           "<BR>\r\n"
           "<BR>\r\n"
           // 2004年5月17日(月)
           "<HR>\r\n"
           "2004\x94N5\x8c\x8e"
           "17\x93\xfa(\x8c\x8e)<BR>\r\n"
           "<BR>\r\n"
           "<IMG SRC=\"dsc0004.jpg\" ALT=\"dsc0004.jpg\" WIDTH=\"640\" HEIGHT=\"480\" "
           "VSPACE=\"5\"><BR>\r\n"
           "07:00 \r\n"
           // 二日目
           "\x93\xf1\x93\xfa\x96\xda<BR>\r\n"
           "<BR>\r\n"
           "\r\n"
           "\r\n"
           "\r\n"
           "\r\n"
           "</body>\r\n"
           "</html>\r\n";
}

std::string bytesOf(const QByteArray& bytes)
{
    return bytes.toStdString();
}

void RecordingDialogs::messageBox(const QString& text, const QString& title,
                                  platform::MessageIcon icon)
{
    calls.emplace_back("message");
    ScriptedDialogs::messageBox(text, title, icon);
}

QString RecordingDialogs::inputBox(const QString& prompt, const QString& title)
{
    calls.emplace_back("input");
    // The call is already logged, so calls made by the hook come after "input". An empty
    // std::function throws when called, hence the test.
    if (atPrompt)
        atPrompt();
    return ScriptedDialogs::inputBox(prompt, title);
}

bool RecordingDialogs::openDocument(const QString& absolutePath)
{
    calls.emplace_back("open");
    return ScriptedDialogs::openDocument(absolutePath);
}

std::unique_ptr<platform::Progress> RecordingDialogs::startProgress(const QString& label, int total)
{
    calls.emplace_back("progress");
    return ScriptedDialogs::startProgress(label, total);
}

std::vector<std::string> albumNames(const album::Album& album)
{
    std::vector<std::string> names;
    for (const album::Photo& photo : album.photos())
        names.push_back(platform::nameToNative(photo.fileName));
    return names;
}

// Must live in namespace album, where GoogleTest finds it through the type of the argument. An
// entry without a file ends after the choice, as in {a.jpg | sea | left out}.
void album::PrintTo(const JournalEntry& entry, std::ostream* os)
{
    *os << "{" << entry.fileName.toStdString() << " | " << entry.comment.toStdString() << " | "
        << (entry.included ? "included" : "left out");
    if (entry.file)
        *os << " | " << entry.file->size << " bytes, " << entry.file->modified.toStdString();
    *os << "}";
}
