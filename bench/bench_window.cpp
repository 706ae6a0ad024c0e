#include "bench_window.h"

#include "platform/files.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace bench {

namespace {

const QSize box(640, 480);

} // namespace

BenchWindow::BenchWindow(const std::filesystem::path& photo, LookAhead lookAhead)
    : folder_(photo.parent_path()), window_(album_, dialogs_, platform::programFolder()),
      ui_(window_)
{
    window_.setLookingAhead(lookAhead == LookAhead::On);
    window_.openCommandLine(QString::fromStdString(photo.string()));
    window_.show();
    window_.waitForShownPicture();
    window_.repaint();
    QApplication::processEvents();
}

bool BenchWindow::opened(int photoCount) const
{
    return album_.count() == photoCount && ui_.pictureLabel->size() == box && !showedMessage();
}

std::filesystem::path BenchWindow::nextPhoto()
{
    if (album_.currentIndex() == album_.count() - 1)
        forward_ = false;
    else if (album_.currentIndex() == 0)
        forward_ = true;
    const album::Photo& next = album_.at(album_.currentIndex() + (forward_ ? 1 : -1));
    return folder_ / next.fileName.toStdString();
}

void BenchWindow::press()
{
    nextPhoto(); // turns at either end
    (forward_ ? ui_.nextButton : ui_.previousButton)->click();
}

void BenchWindow::move()
{
    press();
    window_.waitForShownPicture();
    window_.repaint();
    QApplication::processEvents();
}

} // namespace bench
