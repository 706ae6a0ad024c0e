#pragma once

#include "module1.h"

#include <QString>
#include <optional>

namespace catalogue {

inline const QString renamedText = QStringLiteral("画像ファイル名を小文字にしました");
inline const QString cannotRenameText = QStringLiteral("の名前を変更できませんでした");

struct RenameFailure
{
    std::int32_t slot;
    QString oldName;
};

// Gives every listed photo file a lower-case name, in the table first, then
// on disk. Stops at the first rename that fails: that slot gets its old name
// back, so table and disk agree; the slots before it keep their new names.
std::optional<RenameFailure> lowerCaseFileNames(PhotoTable& table);

} // namespace catalogue
