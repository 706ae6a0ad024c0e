/*
 * Holds the created folder's descriptor and identity, plus the copies that still wait under
 * temporary names.
 */
#pragma once

#include "export_folder.h"
#include "unique_fd.h"
#include "unnamed_copies.h"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace platform {

struct ExportFolder::Handle
{
    std::string name;
    UniqueFd fd;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<UnnamedCopy<std::string>> unnamed;
};

} // namespace platform
