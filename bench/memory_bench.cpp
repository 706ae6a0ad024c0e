// Memory: the peak resident size while browsing 201 large photos, against
// the program idle with no folder open. Each is measured in a child process
// of its own, so one peak cannot hide in the other.

#include "memory_bench.h"

#include "album/album.h"
#include "bench_dialogs.h"
#include "fixtures.h"
#include "platform/files.h"
#include "support/window_controls.h"
#include "window/main_window.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QPushButton>
#include <cstdio>

namespace bench {

namespace {

long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

struct ChildResult
{
    long peakKb = -1;
    int shown = 0;
};

ChildResult runChild(const QString& mode, const std::filesystem::path& folder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(memoryChildFlag), mode,
                 QString::fromStdString((folder / firstPhotoName).string())});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return {};
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 2)
        return {};
    return {words[0].toLong(), words[1].toInt()};
}

void BM_MemoryBrowsing(benchmark::State& state)
{
    const auto& folder = Fixtures::photoFolder();
    const QSize photo =
        QImageReader(QString::fromStdString((folder / firstPhotoName).string())).size();
    const double limit = 3.0 * photo.width() * photo.height() * 4;
    ChildResult idle;
    ChildResult browsing;
    for (auto _ : state) {
        idle = runChild(QStringLiteral("idle"), folder);
        browsing = runChild(QStringLiteral("browse"), folder);
    }
    if (idle.peakKb <= 0 || browsing.peakKb <= 0 || browsing.shown != photoCount) {
        state.SkipWithError("a child process failed");
        return;
    }
    const double difference = static_cast<double>(browsing.peakKb - idle.peakKb) * 1024;
    const double ratio = difference / limit;
    state.counters["idle_MB"] = static_cast<double>(idle.peakKb) / 1024;
    state.counters["browsing_MB"] = static_cast<double>(browsing.peakKb) / 1024;
    state.counters["of_limit"] = ratio;
    recordFigure({"4. Memory: peak while browsing 201 photos, more than idle",
                  printed("%.3fx the size of three pictures", ratio), ratio, "below 1x", true,
                  ratio < 1.0,
                  printed("peak %.1f MB browsing, %.1f MB idle: %.1f MB more; three %dx%d "
                          "pictures are %.1f MB",
                          static_cast<double>(browsing.peakKb) / 1024,
                          static_cast<double>(idle.peakKb) / 1024, difference / 1048576,
                          photo.width(), photo.height(), limit / 1048576)});
}
BENCHMARK(BM_MemoryBrowsing)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int memoryChild(int argc, char* argv[])
{
    // argv: program, flag, "idle" or "browse", a photo of the folder.
    if (argc != 4)
        return 2;
    const bool browse = std::string_view(argv[2]) == "browse";
    QApplication app(argc, argv);
    BenchDialogs dialogs;
    album::Album photoAlbum;
    MainWindow window(photoAlbum, dialogs, platform::programFolder());
    window.openCommandLine(browse ? QString::fromLocal8Bit(argv[3]) : QString());
    window.show();
    QApplication::processEvents();
    const WindowControls ui(window);
    int shown = 0;
    if (browse && photoAlbum.count() > 0) {
        shown = 1;
        // Looking at each photo long enough for its neighbours to be
        // prepared: the most pictures the window holds.
        window.waitForPreparedNeighbours();
        while (photoAlbum.currentIndex() < photoAlbum.count() - 1) {
            ui.nextButton->click();
            window.repaint();
            QApplication::processEvents();
            window.waitForPreparedNeighbours();
            ++shown;
        }
    }
    std::printf("%ld %d\n", peakResidentKb(), shown);
    return dialogs.messages.isEmpty() ? 0 : 1;
}

} // namespace bench
