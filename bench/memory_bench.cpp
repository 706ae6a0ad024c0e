// Memory: the peak resident size while browsing 201 large photos, and while
// showing a photo far beyond the largest shown, against the program idle
// with no folder open. Each is measured in a child process of its own, so one
// peak cannot hide in the other.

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

ChildResult runChild(const QString& mode, const std::filesystem::path& photo)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QString::fromLatin1(memoryChildFlag), mode, QString::fromStdString(photo.string())});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return {};
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 2)
        return {};
    return {words[0].toLong(), words[1].toInt()};
}

// Whether a JPEG file's frame is progressive (SOF2) and of `size`.
bool isProgressiveOfSize(const std::filesystem::path& path, QSize size)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(1 << 16);
    const qsizetype frame = header.indexOf(QByteArray("\xFF\xC2", 2));
    if (frame < 0 || frame + 9 > header.size())
        return false;
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(header[frame + i]); };
    // Marker, length, precision, then height and width.
    return QSize(at(7) << 8 | at(8), at(5) << 8 | at(6)) == size;
}

// A scenario's child and an idle one, each run once per iteration.
struct OverIdle
{
    ChildResult idle;
    ChildResult measured;

    bool ran(int shown) const
    {
        return idle.peakKb > 0 && measured.peakKb > 0 && measured.shown == shown;
    }
    double idleMb() const { return static_cast<double>(idle.peakKb) / 1024; }
    double measuredMb() const { return static_cast<double>(measured.peakKb) / 1024; }
    double differenceBytes() const
    {
        return static_cast<double>(measured.peakKb - idle.peakKb) * 1024;
    }
};

OverIdle runOverIdle(benchmark::State& state, const QString& mode,
                     const std::filesystem::path& photo)
{
    OverIdle result;
    for (auto _ : state) {
        result.idle = runChild(QStringLiteral("idle"), photo);
        result.measured = runChild(mode, photo);
    }
    return result;
}

void BM_MemoryBrowsing(benchmark::State& state)
{
    const auto& folder = Fixtures::photoFolder();
    const QSize photo =
        QImageReader(QString::fromStdString((folder / firstPhotoName).string())).size();
    const double limit = 3.0 * photo.width() * photo.height() * 4;
    const OverIdle browsing = runOverIdle(state, QStringLiteral("browse"), folder / firstPhotoName);
    if (!browsing.ran(photoCount)) {
        state.SkipWithError("a child process failed");
        return;
    }
    const double difference = browsing.differenceBytes();
    const double ratio = difference / limit;
    state.counters["idle_MB"] = browsing.idleMb();
    state.counters["browsing_MB"] = browsing.measuredMb();
    state.counters["of_limit"] = ratio;
    recordFigure({"4. Memory: peak while browsing 201 photos, more than idle",
                  printed("%.3fx the size of three pictures", ratio), ratio, "below 1x", true,
                  ratio < 1.0,
                  printed("peak %.1f MB browsing, %.1f MB idle: %.1f MB more; three %dx%d "
                          "pictures are %.1f MB",
                          browsing.measuredMb(), browsing.idleMb(), difference / 1048576,
                          photo.width(), photo.height(), limit / 1048576)});
}
BENCHMARK(BM_MemoryBrowsing)->Iterations(1)->Unit(benchmark::kSecond);

// The peak over idle of a child that opens the folder of `start` and moves
// to the photo after it, as the user meets that one, against 150 MB.
void recordMoveOverIdle(benchmark::State& state, const QString& mode,
                        const std::filesystem::path& start, const std::string& figure)
{
    constexpr double limit = 150.0 * 1048576;
    const OverIdle showing = runOverIdle(state, mode, start);
    if (!showing.ran(2)) {
        state.SkipWithError("a child process failed");
        return;
    }
    const double difference = showing.differenceBytes();
    const double ratio = difference / limit;
    state.counters["idle_MB"] = showing.idleMb();
    state.counters["shown_MB"] = showing.measuredMb();
    recordFigure({figure, printed("%.2fx 150 MB", ratio), ratio, "under 150 MB", true, ratio < 1.0,
                  printed("peak %.1f MB showing it, %.1f MB idle: %.1f MB more",
                          showing.measuredMb(), showing.idleMb(), difference / 1048576)});
}

// A progressive photo of 15000x15000 pixels is past what the window shows: it
// must be refused before its coefficients, well over a gigabyte, are held.
void BM_MemoryHugePhoto(benchmark::State& state)
{
    if (!isProgressiveOfSize(Fixtures::hugeFolder() / secondPhotoName, QSize(hugeSide, hugeSide))) {
        state.SkipWithError("the huge photo is not what it should be");
        return;
    }
    recordMoveOverIdle(state, QStringLiteral("huge"), Fixtures::hugeFolder() / firstPhotoName,
                       printed("8. Memory: peak showing a progressive %dx%d photo, more than idle",
                               hugeSide, hugeSide));
}
BENCHMARK(BM_MemoryHugePhoto)->Iterations(1)->Unit(benchmark::kSecond);

// A panorama of 65500x1278 turned on its side: even its eighth would not
// cover the box's width, so it is decoded whole and reduced as its rows come.
void BM_MemoryPanorama(benchmark::State& state)
{
    recordMoveOverIdle(state, QStringLiteral("panorama"),
                       Fixtures::panoramaFolder() / firstPhotoName,
                       printed("8b. Memory: peak showing a %dx%d panorama turned on its side, "
                               "more than idle",
                               panoramaSize.width(), panoramaSize.height()));
}
BENCHMARK(BM_MemoryPanorama)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int memoryChild(int argc, char* argv[])
{
    // argv: program, flag, "idle", "browse", "huge" or "panorama", a photo of
    // the folder; for "huge" and "panorama", the photo before the one meant.
    if (argc != 4)
        return 2;
    const std::string_view mode = argv[2];
    const bool idle = mode == "idle";
    const bool huge = mode == "huge";
    // Met on a move too, and shown.
    const bool panorama = mode == "panorama";
    const QString photo = QString::fromLocal8Bit(argv[3]);
    QApplication app(argc, argv);
    BenchDialogs dialogs;
    album::Album photoAlbum;
    MainWindow window(photoAlbum, dialogs, platform::programFolder());
    window.openCommandLine(idle ? QString() : photo);
    window.show();
    QApplication::processEvents();
    const WindowControls ui(window);
    int shown = 0;
    if ((huge || panorama) && photoAlbum.count() > 0) {
        window.waitForShownPicture();
        ui.nextButton->click();
        window.waitForShownPicture();
        window.repaint();
        QApplication::processEvents();
        shown = photoAlbum.currentIndex() + 1;
    } else if (!idle && photoAlbum.count() > 0) {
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
    if (huge) {
        // Its refusal, and nothing else, is the one message expected.
        const QString& name = photoAlbum.current().fileName;
        return dialogs.messages.size() == 1 && dialogs.messages.front().startsWith(name) ? 0 : 1;
    }
    return dialogs.messages.isEmpty() ? 0 : 1;
}

} // namespace bench
