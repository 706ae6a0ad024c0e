#pragma once

#include <QString>

namespace album {

// The titles of the program's message boxes.
inline const QString messageTitle = QStringLiteral("メッセージ");
inline const QString errorTitle = QStringLiteral("エラー");

} // namespace album
