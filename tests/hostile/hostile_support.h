#pragma once

#include "support/libjpeg_writer.h"
#include "support/test_pictures.h"
#include "window/window_fixture.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hostile {

// --- Pictures, made at run time -------------------------------------------

// A picture whose JPEG has real scan data to cut into.
QImage noisyPicture(int width, int height, unsigned seed);
QByteArray randomBytes(int size, unsigned seed);

// A PNG whose header (IHDR, CRC mended) claims another size.
QByteArray pngWithSize(const QByteArray& png, int width, int height);
// Samples for libjpegEncode with a gradient in them: RGB, or CMYK with a
// flat fourth ink.
Samples gradientSamples(int width, int height, int components = 3);
// One colour: arithmetic coding gives it far less than a bit a block.
Samples flatSamples(int width, int height);

// --- Files ----------------------------------------------------------------

struct FileState
{
    std::filesystem::file_type type = std::filesystem::file_type::none;
    QByteArray bytes;      // a file's content, a link's target
    long long mtimeNs = 0; // of files and links
    bool operator==(const FileState&) const = default;
};
void PrintTo(const FileState& state, std::ostream* os);

// Every entry under `root` by its relative byte path, "showcase" left out.
using Snapshot = std::map<std::string, FileState>;
Snapshot snapshot(const std::filesystem::path& root);
QByteArray readBytes(const std::filesystem::path& file);
long long mtimeNs(const std::filesystem::path& file);

// --- The page -------------------------------------------------------------

// The byte path that each image source of the page names relative to the
// page, resolved as a browser does for a file: character references, then
// the URL parser's path rules (tabs and newlines dropped, "\" as "/", "?"
// and "#" end the path, other characters UTF-8 percent-encoded), then
// percent-decoding into bytes.
std::vector<std::string> imageTargets(const QByteArray& page);

// The rows of the page between row 09 and the first day block or the closing
// block: the template rows.
QStringList templateRows(const QByteArray& page);

// --- The window -----------------------------------------------------------

enum class Shown
{
    Picture, // a picture and no message
    Refused, // grey box and "{name} を表示できません" under "エラー"
    Neither, // anything else: a fault
};

const char* toString(Shown shown);

// The program as a user meets it: the window, whose program folder holds
// `templateText` as def_list.txt, started on `commandLine`.
class Session : public TestWindow
{
public:
    explicit Session(const QString& commandLine,
                     const QByteArray& templateText = QByteArrayLiteral("template line\r\n"));

    // What the window shows now, judged from the messages shown since the
    // last call.
    Shown shown();
    // Messages since the last call to shown() or newMessages().
    std::vector<ScriptedDialogs::Message> newMessages();
    // Runs the export from its button (from the menu while the button is
    // disabled), answering the title prompt.
    void exportAlbum(const QString& title = QStringLiteral("題名"));

private:
    std::size_t seen_ = 0;
};

bool isGrey(const QImage& image);
QImage shownPicture(const WindowControls& ui);

} // namespace hostile
