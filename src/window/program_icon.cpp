#include "window/program_icon.h"

#include <QColor>
#include <QPainter>

// Drawn on a 32-unit grid and scaled to the size asked for, so that every
// size shows the same picture.
QImage drawProgramIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 160));
    p.drawRoundedRect(QRectF(1, 5, 30, 22), 4, 4);
    p.setBrush(QColor(40, 90, 160));
    p.drawRect(QRectF(9, 2, 10, 5));
    p.setBrush(QColor(235, 240, 250));
    p.drawEllipse(QPointF(16, 16), 8.5, 8.5);
    p.setBrush(QColor(30, 40, 60));
    p.drawEllipse(QPointF(16, 16), 5.5, 5.5);
    p.setBrush(QColor(250, 200, 90));
    p.drawEllipse(QPointF(14, 14), 1.6, 1.6);
    return image;
}
