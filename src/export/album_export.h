#pragma once

#include "catalogue/module1.h"
#include "platform/dialogs.h"
#include "platform/message_texts.h"

#include <QString>
#include <filesystem>

namespace album {

inline const QString outputFolder = QStringLiteral("showcase");
inline const QString pageName = QStringLiteral("showcase/index.html");
inline const QString templateName = QStringLiteral("def_list.txt");

inline const QString willCreateText =
    QStringLiteral("の下にshowcase を作成します。既に有るなら削除して下さい");
inline const QString createdText = QStringLiteral("の下にshowcase を作成しました");
inline const QString failedText = QStringLiteral("作成に失敗しました");
inline const QString titlePrompt = QStringLiteral("ホームページのタイトルを記入して下さい");
inline const QString titleCaption = QStringLiteral("タイトルは？");
inline const QString copyingText = QStringLiteral("写真をコピーしています…");

// Makes "showcase" in the current directory, copies the included photos into
// it and writes "index.html", asking for the title on the way; then opens the
// page on the desktop. Every failure ends in one message, and nothing on disk
// is removed. `dispDir` is the work folder as the messages show it.
void exportAlbum(const PhotoTable& table, const QString& dispDir,
                 const std::filesystem::path& programFolder, platform::Dialogs& dialogs);

} // namespace album
