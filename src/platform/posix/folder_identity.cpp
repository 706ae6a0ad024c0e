#include "folder_identity.h"

#include <QFileInfo>

namespace platform {

QString folderIdentity(const QString& folderPath)
{
    return QFileInfo(folderPath).canonicalFilePath();
}

} // namespace platform
