#pragma once

#include "album/album.h"
#include "album/journal.h"
#include "album/photo.h"
#include "album/work_folder.h"
#include "support/scripted_dialogs.h"
#include "support/test_folder.h"

#include <QByteArray>
#include <QString>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// One photo of the sample album: its file, time and what the user gave it.
struct AlbumPhoto
{
    std::string name;
    std::time_t mtime;
    QString comment;
    bool leftOut;
};

// Four photos over two days, oldest first: the second left out, a name with a
// space and a Japanese letter, a comment with markup characters.
const std::vector<AlbumPhoto>& albumPhotos();

// Writes the photos as small JPEGs with their times.
void writeAlbumPhotos(const TestFolder& folder);

// The album's photos for albumPhotos(), as the window would hold them once the
// user has typed the comments and made the choices.
std::vector<album::Photo> albumPhotoList();

// `folder` as the album opens it.
album::WorkFolder workFolder(const TestFolder& folder);

// "def_list.txt" as a Japanese editor saves it: CP932, CR LF.
QByteArray albumTemplate();

// The title typed at the prompt, and its CP932 bytes.
extern const QString albumTitle;
extern const std::string albumTitleAnsi;

// The page for albumPhotoList() and albumTemplate(): the head as far as the
// heading alone, and the whole page.
std::string expectedHead(const std::string& ansiTitle);
std::string expectedPage(const std::string& ansiTitle);

std::string bytesOf(const QByteArray& bytes);

namespace album {
// Readable failures.
void PrintTo(const JournalEntry& entry, std::ostream* os);
} // namespace album

// The names of the listed photos in album order, as bytes on disk.
std::vector<std::string> albumNames(const album::Album& album);

// Records the order of the calls besides what ScriptedDialogs keeps, and runs
// `atPrompt` while the title prompt is open.
class RecordingDialogs : public ScriptedDialogs
{
public:
    std::vector<std::string> calls;
    std::function<void()> atPrompt;

    void messageBox(const QString& text, const QString& title, platform::MessageIcon icon) override;
    QString inputBox(const QString& prompt, const QString& title) override;
    bool openDocument(const QString& absolutePath) override;
    std::unique_ptr<platform::Progress> startProgress(const QString& label, int total) override;
};

// The texts of the export, written out here so that a changed text shows.
inline const QString willCreateText =
    QStringLiteral("の下にshowcase を作成します。既に有るなら削除して下さい");
inline const QString createdText = QStringLiteral("の下にshowcase を作成しました");
inline const ScriptedDialogs::Message failedMessage{QStringLiteral("作成に失敗しました"),
                                                    QStringLiteral("エラー")};
inline const QString messageTitle = QStringLiteral("メッセージ");
