#include "picture.h"

#include "native_names.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Larger than any camera makes; a header that claims more is refused before
// anything is allocated.
constexpr int maxSide = 40000;

bool swapsSides(QImageIOHandler::Transformations t)
{
    return t.testFlag(QImageIOHandler::TransformationRotate90);
}

} // namespace

QImage loadPicture(const QString& name, QSize box)
{
    // Opened by its bytes: a name need not be valid UTF-8 here.
    const int fd = ::open(nameToNative(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    // The content decides the format, as it does for a browser.
    QImageReader reader(&file);
    // The default limit refuses a full decode of large camera photos; the
    // reader decodes at the box size, so a generous limit costs nothing.
    reader.setAllocationLimit(1024);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide)
        return {};

    // The scaled size applies before the turn: ask for the sides swapped when
    // the turn will swap them back.
    const bool swapped = swapsSides(reader.transformation());
    reader.setScaledSize(swapped ? box.transposed() : box);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.size() != box)
        image = image.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace platform
