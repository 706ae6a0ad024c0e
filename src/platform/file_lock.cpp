#include "file_lock.h"

#include <QCoreApplication>
#include <QFile>

namespace platform {

QByteArray FileLock::holderLine()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n';
}

// The first line: a lock file of an earlier release has more lines after it.
std::optional<qint64> FileLock::holder() const
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool read = false;
    const qint64 processId = file.readLine(32).trimmed().toLongLong(&read);
    if (!read || processId <= 0)
        return std::nullopt;
    return processId;
}

} // namespace platform
