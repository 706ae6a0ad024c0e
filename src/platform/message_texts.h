#pragma once

#include <QString>

// Texts that several commands show.
namespace texts {

inline const QString messageTitle = QStringLiteral("メッセージ");
inline const QString errorTitle = QStringLiteral("エラー");

// The refusal of every command that needs photos while the table is empty.
inline const QString noPhotosText = QStringLiteral("先に、画像ファイルを指定して下さい");

} // namespace texts
