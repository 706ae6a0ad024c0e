/*
 * Walks the filled slots in order, renaming on disk only where lower-casing changes the name, and
 * hands the first failure back to the caller.
 */
#include "renaming.h"

#include "platform/ansi_text.h"
#include "platform/files.h"
#include "platform/native_names.h"

namespace catalogue {

std::optional<RenameFailure> lowerCaseFileNames(PhotoTable& table)
{
    // An empty table gives -1, so the loop is skipped and success returned.
    const std::int32_t lastSlot = table.photo_count - 1;
    for (std::int32_t slot = 0; slot <= lastSlot; ++slot) {
        QString& name = table.file_name[static_cast<std::size_t>(slot)];
        const QString oldName = name;
        name = platform::lowerCaseName(name);
        if (name == oldName)
            continue;
        try {
            platform::renameNoReplace(oldName, name);
        } catch (const platform::FileError&) {
            name = oldName;
            return RenameFailure{slot, oldName};
        }
    }
    return std::nullopt;
}

} // namespace catalogue
