#pragma once

#include "photo.h"
#include "platform/dialogs.h"

#include <QString>
#include <filesystem>
#include <span>

namespace album {

inline const QString outputFolder = QStringLiteral("showcase");
inline const QString pageFileName = QStringLiteral("index.html");
inline const QString templateName = QStringLiteral("def_list.txt");

inline const QString willCreateText =
    QStringLiteral("の下にshowcase を作成します。既に有るなら削除して下さい");
inline const QString createdText = QStringLiteral("の下にshowcase を作成しました");
inline const QString failedText = QStringLiteral("作成に失敗しました");
inline const QString titlePrompt = QStringLiteral("ホームページのタイトルを記入して下さい");
inline const QString titleCaption = QStringLiteral("タイトルは？");
inline const QString copyingText = QStringLiteral("写真をコピーしています…");
inline const QString pageNotOpenedText =
    QStringLiteral("ページをブラウザーで開けません。次のファイルを開いて下さい");

// Makes "showcase" in the work folder `folder` (an absolute path, where the
// photos' files are), copies the included photos into it and writes
// "index.html", asking for the title on the way; then opens the page on the
// desktop. Every failure ends in one message, and nothing on disk is removed
// but the unfinished copy of a photo. Should "showcase" be moved or replaced
// meanwhile, nothing lands outside the folder made here, and the export
// fails. Cancelled while the photos are copied, it ends without a page and
// without a message, the whole copies kept. A page that the desktop cannot
// be handed is named in a message. `shownFolder` is the work folder as the
// messages show it.
void exportAlbum(std::span<const Photo> photos, const QString& folder, const QString& shownFolder,
                 const std::filesystem::path& programFolder, platform::Dialogs& dialogs);

} // namespace album
