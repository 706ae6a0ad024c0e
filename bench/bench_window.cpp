/*
 * Drives the program's own window the way a user would, for the benchmarks to time. The
 * constructor opens a photo and returns after it is painted, and a move clicks a button, then
 * waits and paints the same way. Which button comes next follows from the album's current index
 * and forward_, so forward_ is brought up to date before the click.
 */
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

std::vector<std::filesystem::path> BenchWindow::nextPhotos(int count) const
{
    // Walks on copies, so forward_ and the album stay put. From index 1 going backward, three
    // moves give 0, 1, 2.
    std::vector<std::filesystem::path> files;
    int index = album_.currentIndex();
    bool forward = forward_;
    for (int i = 0; i < count; ++i) {
        forward = turnedAtEnd(index, forward);
        index += forward ? 1 : -1;
        files.push_back(folder_ / album_.at(index).fileName.toStdString());
    }
    return files;
}

std::filesystem::path BenchWindow::nextPhoto()
{
    forward_ = turnedAtEnd(album_.currentIndex(), forward_);
    // Turning again inside nextPhotos changes nothing, as forward_ has already turned.
    return nextPhotos(1).front();
}

bool BenchWindow::turnedAtEnd(int index, bool forward) const
{
    if (index == album_.count() - 1)
        return false;
    if (index == 0)
        return true;
    return forward;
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
