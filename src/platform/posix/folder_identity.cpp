#include "folder_identity.h"

#include <QFileInfo>

namespace platform {

QString folderIdentity(const QString& folderPath)
{
    return QFileInfo(folderPath).canonicalFilePath();
}

QString volumeSerial(const QString&)
{
    // What would tell one card from another (the file system's UUID) is
    // known to the block device, not to a path.
    return {};
}

} // namespace platform
