// Showing a photo: the program's own load against a full decode and a scale,
// and a whole previous/next move in the window.

#include "bench_window.h"
#include "fixtures.h"
#include "photo/picture.h"

#include <QImageReader>
#include <QString>
#include <filesystem>

namespace bench {

namespace {

const QSize box(640, 480);

// What a viewer without a scaled decode does: the whole picture, then a scale.
QImage fullDecodeAndScale(const QString& path, QSize to = box)
{
    QImageReader reader(path);
    reader.setAllocationLimit(1024);
    reader.setAutoTransform(true);
    const QImage full = reader.read();
    if (full.isNull())
        return {};
    return full.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The argument is the screen's device pixel ratio: 2 decodes for a box of
// 1280x960 device pixels.
void BM_ShowPhoto(benchmark::State& state)
{
    const auto ratio = static_cast<int>(state.range(0));
    const QSize shown = box * ratio;
    const QString path =
        QString::fromStdString((Fixtures::photoFolder() / firstPhotoName).string());
    if (fullDecodeAndScale(path, shown).size() != shown ||
        photo::loadPicture(path, shown).size() != shown) {
        state.SkipWithError("the photo does not load");
        return;
    }
    const PairTimes t = timePair(
        state, [] {}, [&] { benchmark::DoNotOptimize(fullDecodeAndScale(path, shown)); },
        [&] { benchmark::DoNotOptimize(photo::loadPicture(path, shown)); });
    const double faster = 1 / t.ratio();
    state.counters["faster"] = faster;
    const std::string times =
        printed("%.1f ms against %.1f ms", t.medianOurs() * 1e3, t.medianReference() * 1e3);
    if (ratio == 1)
        recordFigure({"1a. Showing a photo: loadPicture of 6000x4000 into 640x480, against a "
                      "full Qt decode and a scale",
                      printed("%.2fx faster", faster), faster, "at least 4x faster", true,
                      faster >= 4.0, times});
    else
        recordFigure({printed("1c. The same on a screen at ratio %d: into %dx%d device pixels",
                              ratio, shown.width(), shown.height()),
                      printed("%.2fx faster", faster), faster, "", false, false, times});
}
BENCHMARK(BM_ShowPhoto)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

// The colours of a photo with a profile converted for the screen, with the
// conversions shared as the window's loader shares them, against the same
// photo without one.
void BM_ShowPhotoWithProfile(benchmark::State& state)
{
    const auto name = [](const std::filesystem::path& folder) {
        return QString::fromStdString((folder / firstPhotoName).string());
    };
    const QString plain = name(Fixtures::photoFolder());
    const QString tagged = name(Fixtures::profileFolder());
    photo::ColourTransforms colours;
    photo::PictureLoadOptions options;
    options.colours = &colours;
    const auto load = [&](const QString& path) {
        return photo::loadStampedPicture(path, box, options).picture;
    };
    const QImage converted = load(tagged);
    if (converted.size() != box || converted == load(plain)) {
        state.SkipWithError("the photo with a profile does not load, or is not converted");
        return;
    }
    const PairTimes t = timePair(
        state, [] {}, [&] { benchmark::DoNotOptimize(load(plain)); },
        [&] { benchmark::DoNotOptimize(load(tagged)); });
    const double ratio = t.ratio();
    state.counters["ratio"] = ratio;
    recordFigure(
        {"1d. Showing a 6000x4000 photo with an Adobe RGB profile into 640x480, against "
         "the same photo without one",
         printed("%.3fx the time", ratio), ratio, "at most 1.05x", true, ratio <= 1.05,
         printed("%.1f ms against %.1f ms", t.medianOurs() * 1e3, t.medianReference() * 1e3)});
}
BENCHMARK(BM_ShowPhotoWithProfile)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

// A move as the user feels it: store the shown photo's data, move, load and
// show the next one, and paint the window.
void BM_MovePhoto(benchmark::State& state)
{
    // Without looking ahead: every move decodes its photo, the cost the
    // look-ahead hides (see look_ahead_bench.cpp).
    BenchWindow browser(Fixtures::photoFolder() / firstPhotoName, LookAhead::Off);
    if (!browser.opened(photoCount)) {
        state.SkipWithError("the window did not open the photo folder");
        return;
    }
    QString next;
    const PairTimes t = timePair(
        state, [&] { next = QString::fromStdString(browser.nextPhoto().string()); },
        [&] { benchmark::DoNotOptimize(fullDecodeAndScale(next)); }, [&] { browser.move(); });
    if (browser.showedMessage()) {
        state.SkipWithError("a move showed a message");
        return;
    }
    const double faster = 1 / t.ratio();
    state.counters["faster"] = faster;
    recordFigure({"1b. Previous/next move in the window (store, move, show, paint), against a "
                  "full Qt decode and a scale",
                  printed("%.2fx faster", faster), faster, "", false, false,
                  printed("%.1f ms a move against %.1f ms", t.medianOurs() * 1e3,
                          t.medianReference() * 1e3)});
}
BENCHMARK(BM_MovePhoto)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench
