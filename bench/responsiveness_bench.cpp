// The window while pictures decode on workers: the longest stall of its
// event loop under moves pressed back to back, against the one decode the
// window used to make on its own thread per move; the time to a photo's EXIF
// thumbnail, against libjpeg's eighth-size decode; and a start to the painted
// window, against a bare window with a label.

#include "app/application_setup.h"
#include "bench_dialogs.h"
#include "bench_window.h"
#include "fixtures.h"
#include "jpeg_reference.h"
#include "photo/picture.h"
#include "platform/end_requests.h"
#include "platform/files.h"
#include "start_bench.h"
#include "window/window_font.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

namespace bench {

namespace {

constexpr double frameSeconds = 0.016;
const QSize box(640, 480);

// Presses previous/next every `interval` (as fast as a held key repeats, or
// faster) `moves` times, then waits for the last picture, while a heartbeat
// of a millisecond notes the longest time the event loop did not run it.
double longestStall(BenchWindow& browser, int moves, std::chrono::milliseconds interval)
{
    QEventLoop loop;
    QElapsedTimer sinceBeat;
    qint64 longestNs = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestNs = std::max(longestNs, sinceBeat.nsecsElapsed());
        sinceBeat.restart();
    });
    int pressed = 0;
    QTimer presses;
    presses.setTimerType(Qt::PreciseTimer);
    presses.setInterval(interval);
    QObject::connect(&presses, &QTimer::timeout, [&] {
        browser.press();
        if (++pressed == moves) {
            presses.stop();
            loop.quit();
        }
    });
    sinceBeat.start();
    heartbeat.start();
    presses.start();
    loop.exec();
    // The pictures catching up are part of it: their delivery and painting
    // run on the same loop.
    browser.window().waitForShownPicture();
    QApplication::processEvents();
    heartbeat.stop();
    longestNs = std::max(longestNs, sinceBeat.nsecsElapsed());
    return static_cast<double>(longestNs) * 1e-9;
}

// The argument: 0 for baseline photos (the photo folder), 1 for progressive.
void BM_LongestStallWhileMoving(benchmark::State& state)
{
    constexpr int moves = 24;
    const bool progressive = state.range(0) == 1;
    const auto& folder = progressive ? Fixtures::progressiveFolder() : Fixtures::photoFolder();
    BenchWindow browser(folder / firstPhotoName);
    if (!browser.opened(progressive ? 3 : photoCount)) {
        state.SkipWithError("the window did not open the photo folder");
        return;
    }
    // What the window stalled per move when it decoded on its own thread.
    const auto oldStall = [&] {
        const QString next = QString::fromStdString(browser.nextPhoto().string());
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(photo::loadPicture(next, box));
        return secondsSince(start);
    };
    oldStall(); // untimed once, as the first moves below
    longestStall(browser, 4, std::chrono::milliseconds(5));
    PairTimes t;
    double worst = 0;
    for (auto _ : state) {
        browser.window().waitForPreparedNeighbours();
        t.reference.push_back(oldStall());
        const double stall = longestStall(browser, moves, std::chrono::milliseconds(5));
        t.ours.push_back(stall);
        worst = std::max(worst, stall);
        state.SetIterationTime(stall);
    }
    if (browser.showedMessage()) {
        state.SkipWithError("a move showed a message");
        return;
    }
    state.counters["ref_ms"] = t.medianReference() * 1e3;
    state.counters["ours_ms"] = t.medianOurs() * 1e3;
    state.counters["worst_ms"] = worst * 1e3;
    const char* kind = progressive ? "progressive" : "baseline";
    recordFigure(
        {printed("6%s. Longest stall of the window while moving back to back (%d presses 5 ms "
                 "apart), %s 6000x4000, against one decode on the window's thread",
                 progressive ? "b" : "a", moves, kind),
         printed("%.2fx the time", t.ratio()), t.ratio(), "longest stall under 16 ms", true,
         t.medianOurs() < frameSeconds,
         printed("longest stall %.1f ms (worst of %zu runs %.1f ms) against %.1f ms a decode",
                 t.medianOurs() * 1e3, t.ours.size(), worst * 1e3, t.medianReference() * 1e3)});
}
BENCHMARK(BM_LongestStallWhileMoving)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

// A move onto a photo that nothing prepared: the box is grey at the press,
// and the photo's EXIF thumbnail is the first thing the user sees of it.
void BM_MoveToThumbnail(benchmark::State& state)
{
    const auto& folder = Fixtures::thumbnailFolder();
    BenchWindow browser(folder / firstPhotoName, LookAhead::Off);
    if (!browser.opened(3)) {
        state.SkipWithError("the window did not open the thumbnail folder");
        return;
    }
    QLabel& picture = *browser.controls().pictureLabel;
    std::filesystem::path next;
    std::optional<qint64> firstChange; // of the last move, the thumbnail
    bool thumbnailFirst = true;
    // Waits for the picture of the last move, which must come after its
    // first change (else that was no thumbnail).
    const auto awaitPicture = [&] {
        browser.window().waitForShownPicture();
        if (firstChange)
            thumbnailFirst = thumbnailFirst && picture.pixmap().cacheKey() != *firstChange;
        firstChange.reset();
    };
    const PairTimes t = timePair(
        state,
        [&] {
            awaitPicture(); // nothing left decoding beside either run
            next = browser.nextPhoto();
        },
        [&] { benchmark::DoNotOptimize(libjpegEighth(next)); },
        [&] {
            browser.press();
            const qint64 grey = picture.pixmap().cacheKey();
            while (picture.pixmap().cacheKey() == grey)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            browser.window().repaint();
            firstChange = picture.pixmap().cacheKey();
        });
    awaitPicture();
    if (browser.showedMessage() || !thumbnailFirst) {
        state.SkipWithError(browser.showedMessage() ? "a move showed a message"
                                                    : "the picture came before its thumbnail");
        return;
    }
    const double faster = 1 / t.ratio();
    state.counters["faster"] = faster;
    recordFigure({"7. Move to a photo not prepared, progressive 6000x4000 with an EXIF thumbnail "
                  "(command to painted thumbnail), against libjpeg's 1/8 decode of the photo",
                  printed("%.1fx faster", faster), faster, "under 16 ms", true,
                  t.medianOurs() < frameSeconds,
                  printed("%.2f ms to the thumbnail against %.1f ms", t.medianOurs() * 1e3,
                          t.medianReference() * 1e3)});
}
BENCHMARK(BM_MoveToThumbnail)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

// From a new process to its window painted, as `miramido PHOTO` starts (the
// photo's picture may come later, from a worker), against a bare program: a
// main window with a label holding a box-sized picture. Each is a child
// process of the benchmark program that writes the moment of its first paint
// on the steady clock, which all processes share; how long it then takes to
// end is no part of its start.
double startChild(const QString& mode, const std::filesystem::path& photo)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = std::chrono::steady_clock::now();
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(startChildFlag), mode,
                                                          QString::fromStdString(photo.string())});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return -1;
    bool read = false;
    const qint64 painted = child.readAllStandardOutput().trimmed().toLongLong(&read);
    if (!read)
        return -1;
    const auto paintedAt =
        std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(painted));
    return std::chrono::duration<double>(paintedAt - start).count();
}

// Against the bare program (`reference` "bare"), and against the same
// program with one caption in the window's font ("captioned"): the font
// database that any window with text loads.
void startToWindow(benchmark::State& state, const QString& reference, const char* figure,
                   double goal)
{
    const auto photo = Fixtures::photoFolder() / firstPhotoName;
    bool failed = false;
    const auto started = [&](const QString& mode) {
        const double seconds = startChild(mode, photo);
        failed = failed || seconds < 0;
        return seconds;
    };
    const PairTimes t = timeMeasuredPair(
        state, [&] { return started(reference); }, [&] { return started(QStringLiteral("ours")); });
    if (failed) {
        state.SkipWithError("a child process failed");
        return;
    }
    state.counters["ratio"] = t.ratio();
    recordFigure(
        {figure, printed("%.2fx the time", t.ratio()), t.ratio(), printed("at most %.2fx", goal),
         true, t.ratio() <= goal,
         printed("%.1f ms against %.1f ms", t.medianOurs() * 1e3, t.medianReference() * 1e3)});
}

void BM_StartToWindow(benchmark::State& state)
{
    startToWindow(state, QStringLiteral("bare"),
                  "9. Start with a photo on the command line (a new process to its painted "
                  "window, the picture later), against a bare QApplication + QMainWindow + QLabel "
                  "program",
                  1.15);
}
BENCHMARK(BM_StartToWindow)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

void BM_StartToWindowAgainstCaption(benchmark::State& state)
{
    startToWindow(state, QStringLiteral("captioned"),
                  "9b. The same start, against the bare program drawing one caption in the "
                  "window's font",
                  1.10);
}
BENCHMARK(BM_StartToWindowAgainstCaption)
    ->UseManualTime()
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// For the benchmark program that started this one.
void writePaintedMoment()
{
    std::printf("%lld\n", static_cast<long long>(
                              std::chrono::steady_clock::now().time_since_epoch().count()));
    std::fflush(stdout);
}

} // namespace

int startChild(int argc, char* argv[])
{
    // argv: program, flag, "ours" or "bare", a photo.
    if (argc != 4)
        return 2;
    QApplication app(argc, argv);
    const std::string_view mode(argv[2]);
    if (mode == "bare" || mode == "captioned") {
        QMainWindow window;
        auto label = std::make_unique<QLabel>();
        QPixmap picture(box);
        picture.fill(Qt::gray);
        label->setPixmap(picture);
        window.setCentralWidget(label.release());
        if (mode == "captioned") {
            QFont font(QString::fromLatin1(windowFontFamily));
            font.setPixelSize(12);
            auto* caption = new QLabel(QStringLiteral("FILE名："), &window); // the window owns it
            caption->setFont(font);
            caption->move(8, 8);
        }
        window.show();
        window.repaint();
        QApplication::processEvents();
        writePaintedMoment();
        return 0;
    }
    // The program's own start, as main() makes it.
    program::setUpApplication();
    BenchDialogs dialogs;
    album::Album album;
    MainWindow window(album, dialogs, platform::programFolder());
    window.openCommandLine(QString::fromLocal8Bit(argv[3]));
    const platform::EndRequests endRequests([&window] { window.keepBeforeEnd(); });
    window.show();
    window.repaint();
    QApplication::processEvents();
    writePaintedMoment();
    return album.count() == photoCount && dialogs.messages.isEmpty() ? 0 : 1;
}

} // namespace bench
