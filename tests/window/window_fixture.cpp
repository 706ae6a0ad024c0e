#include "window_fixture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <cstdlib>

Main& WindowTest::start(const QString& commandLine)
{
    window = std::make_unique<Main>(dialogs, commandLine, program.path());
    return *window;
}

Main& WindowTest::startWith(const std::string& name)
{
    return start(photoPath(name));
}

void WindowTest::showActive()
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

QString WindowTest::photoPath(const std::string& name) const
{
    return photos.qpath() + QLatin1Char('/') + QString::fromStdString(name);
}

void WindowTest::writePhotos(const std::vector<std::pair<std::string, QColor>>& named)
{
    const std::time_t first = localTime(2004, 5, 16, 12, 0, 0);
    for (std::size_t i = 0; i < named.size(); ++i)
        photos.write(named[i].first, solidJpeg(named[i].second),
                     first + static_cast<std::time_t>(i) * 60);
}

QByteArray solidJpeg(QColor colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

QColor shownColour(const Main& window, QPoint at)
{
    return window.Image1->pixmap().toImage().pixelColor(at);
}

bool nearColour(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
    return true;
}

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const ScriptedDialogs::Message& message, std::ostream* os)
{
    *os << "{" << message.text.toStdString() << " | " << message.title.toStdString() << " | icon "
        << static_cast<int>(message.icon) << "}";
}
