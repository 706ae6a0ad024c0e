/*
 * Drives a real window the way a user would and reads back what it shows. A window is built over
 * the album, the scripted dialogs and the holdable decoder, then opened on a command line; the
 * control helpers work only after that, since they go through the controls made with the window.
 * Moves and edits go through those controls, so they take the same path as the user's. The colour
 * checks first wait for the shown picture, while paintedBox grabs whatever is there at once.
 */
#include "window_fixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <cstdlib>

TestWindow::~TestWindow()
{
    // A decode still held is released before the window goes, and the controls go before the
    // window they point into.
    decoder.letGo();
    ui.reset();
    window.reset();
}

MainWindow& TestWindow::make(const std::filesystem::path& programFolder)
{
    window = std::make_unique<MainWindow>(
        album, dialogs, programFolder.empty() ? program.path() : programFolder,
        [this](const QString& name, QSize box, const photo::PictureLoadOptions& options) {
            // The call goes through this object's own decoder, so the object must stay in place
            // and outlive the window.
            return decoder(name, box, options);
        });
    ui.emplace(*window);
    return *window;
}

MainWindow& TestWindow::open(const QString& commandLine, const std::filesystem::path& programFolder)
{
    make(programFolder).openCommandLine(commandLine);
    return *window;
}

MainWindow& TestWindow::start(const QString& commandLine)
{
    open(commandLine);
    // As the user waits for the first photo; what comes before is tested apart.
    window->waitForShownPicture();
    return *window;
}

MainWindow& TestWindow::startWith(const std::string& name)
{
    return start(photoPath(name));
}

void TestWindow::showActive()
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

QString TestWindow::journalFile() const
{
    return album::journalPath(album::defaultJournalFolder(),
                              album::canonicalFolder(photos.qpath()));
}

std::optional<std::vector<album::JournalEntry>> TestWindow::journalOfPhotos() const
{
    QFile file(journalFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString problem;
    const auto parsed = album::parseJournal(file.readAll(), problem);
    if (!parsed)
        return std::nullopt;
    // A journal that parses but has no sets gives an empty list, which a test can tell from the
    // nullopt of a missing or bad one.
    std::vector<album::JournalEntry> entries =
        parsed->sets.empty() ? std::vector<album::JournalEntry>{} : parsed->sets.front().entries;
    for (album::JournalEntry& entry : entries)
        entry.file.reset();
    return entries;
}

QString TestWindow::photoPath(const std::string& name) const
{
    return photos.qpath() + QLatin1Char('/') + QString::fromStdString(name);
}

void TestWindow::showPhoto(int index)
{
    ui->firstAction->trigger();
    for (int i = 0; i < index; ++i)
        ui->nextButton->click();
    window->waitForShownPicture();
}

void TestWindow::annotate(int index, const QString& comment, bool included)
{
    // Read before the first move changes it. The move back at the end also stores the comment and
    // choice just entered.
    const int shown = album.currentIndex();
    showPhoto(index);
    ui->commentEdit->setPlainText(comment);
    (included ? ui->includeButton : ui->leaveOutButton)->click();
    showPhoto(shown);
}

void TestWindow::writePhotos(const std::vector<std::pair<std::string, QColor>>& named)
{
    // One minute apart: the fourth photo gets 12:03:00, so time order equals list order.
    const std::time_t first = localTime(2004, 5, 16, 12, 0, 0);
    for (std::size_t i = 0; i < named.size(); ++i)
        photos.write(named[i].first, solidJpeg(named[i].second),
                     first + static_cast<std::time_t>(i) * 60);
}

QImage paintedBox(const WindowControls& ui)
{
    return ui.pictureLabel->grab().toImage();
}

bool showsGreyBox(const WindowControls& ui)
{
    ui.window->waitForShownPicture();
    const QImage shown = paintedBox(ui);
    if (shown.isNull())
        return false;
    // Samples every 16th pixel both ways: 640 by 480 gives 40 by 30, or 1200 points.
    for (int y = 0; y < shown.height(); y += 16)
        for (int x = 0; x < shown.width(); x += 16)
            if (shown.pixelColor(x, y) != QColor(Qt::gray))
                return false;
    return true;
}

QColor shownColour(const WindowControls& ui, QPoint at)
{
    ui.window->waitForShownPicture();
    return ui.pictureLabel->pixmap().toImage().pixelColor(at);
}

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds without running
    // any events. The short sleep leaves time for other threads between passes.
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
