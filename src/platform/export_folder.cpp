#include "export_folder.h"

#include "export_folder_handle.h"
#include "files.h"

namespace platform {

ExportFolder::~ExportFolder()
{
    // A failure on the way still leaves every whole copy under its name.
    if (handle_ && !handle_->unnamed.empty()) {
        try {
            nameCopies();
        } catch (const FileError&) {
            // nameCopies removed what it could not name.
        }
    }
}
ExportFolder::ExportFolder(ExportFolder&&) noexcept = default;
ExportFolder& ExportFolder::operator=(ExportFolder&&) noexcept = default;

} // namespace platform
