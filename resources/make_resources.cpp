// Renders the program's own pictures at build time: the sample photograph
// that the window shows before the first photo, and the icon at each size
// that the desktop's icon theme asks for.
// Usage: make_resources SAMPLE.jpg THEME_FOLDER SIZE...
// writes THEME_FOLDER/<SIZE>x<SIZE>/apps/miramido.png for each size.

#include "window/program_icon.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

namespace {

// A lake under evening hills, drawn with shapes only so it renders the same
// on every machine.
QImage samplePhoto()
{
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0.0, QColor(38, 70, 140));
    sky.setColorAt(0.6, QColor(240, 160, 110));
    sky.setColorAt(1.0, QColor(252, 214, 150));
    p.fillRect(0, 0, 640, 300, sky);

    QRadialGradient sun(430, 250, 60);
    sun.setColorAt(0.0, QColor(255, 250, 220));
    sun.setColorAt(0.5, QColor(255, 220, 140, 200));
    sun.setColorAt(1.0, QColor(255, 200, 120, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(430, 250), 60, 60);

    const auto hills = [&p](const QColor& colour, int base, int amplitude, int phase) {
        QPainterPath path(QPointF(0, 480));
        for (int x = 0; x <= 640; x += 8) {
            const double y = base - amplitude * (0.6 + 0.4 * std::sin((x + phase) / 70.0)) *
                                        (0.7 + 0.3 * std::cos((x - phase) / 23.0));
            path.lineTo(x, y);
        }
        path.lineTo(640, 480);
        p.fillPath(path, colour);
    };
    hills(QColor(92, 84, 120), 300, 110, 0);
    hills(QColor(58, 66, 92), 310, 70, 140);

    QLinearGradient lake(0, 300, 0, 480);
    lake.setColorAt(0.0, QColor(230, 170, 130));
    lake.setColorAt(1.0, QColor(30, 50, 90));
    p.fillRect(0, 310, 640, 170, lake);
    p.setPen(QPen(QColor(255, 240, 200, 120), 2));
    for (int i = 0; i < 9; ++i)
        p.drawLine(400 - i * 6, 330 + i * 16, 460 + i * 6, 330 + i * 16);
    return image;
}

// Saves the picture, making its folder first (Ninja makes the folders of a
// step's outputs, Make does not); says on stderr what could not be written.
bool save(const QImage& picture, const QString& name, const char* format, int quality = -1)
{
    const QFileInfo file(name);
    if (!QDir().mkpath(file.absolutePath())) {
        std::fprintf(stderr, "make_resources: cannot make the folder %s\n",
                     qPrintable(QDir::toNativeSeparators(file.absolutePath())));
        return false;
    }
    if (!picture.save(name, format, quality)) {
        std::fprintf(stderr, "make_resources: cannot write %s\n",
                     qPrintable(QDir::toNativeSeparators(file.absoluteFilePath())));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_resources SAMPLE.jpg THEME_FOLDER SIZE...\n");
        return 2;
    }
    if (!save(samplePhoto(), QString::fromLocal8Bit(argv[1]), "JPEG", 90))
        return 1;
    const QDir theme(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0) {
            std::fprintf(stderr, "make_resources: not an icon size: %s\n", argv[i]);
            return 2;
        }
        const QString name = QStringLiteral("%1x%1/apps/miramido.png").arg(size);
        if (!save(drawProgramIcon(size), theme.filePath(name), "PNG"))
            return 1;
    }
    return 0;
}
