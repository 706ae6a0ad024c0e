// The window's look-ahead: a move to a neighbour prepared while the user
// looked at a photo, against libjpeg's own eighth-size decode of that photo;
// moves that come too quickly for any preparation and a start with a photo on
// the command line, against the same window without the look-ahead.

#include "bench_window.h"
#include "fixtures.h"
#include "jpeg_reference.h"

#include <benchmark/benchmark.h>
#include <optional>

namespace bench {

namespace {

constexpr double frameSeconds = 0.016;

// Whether a ratio shows no slowdown to the two places it is printed with.
bool noSlower(double ratio)
{
    return ratio < 1.005;
}

// The argument: 0 for baseline photos (the photo folder), 1 for progressive,
// 2 for baseline photos with an Adobe RGB profile.
void BM_MoveToPreparedNeighbour(benchmark::State& state)
{
    const bool progressive = state.range(0) == 1;
    const bool profile = state.range(0) == 2;
    const auto& folder = progressive ? Fixtures::progressiveFolder()
                         : profile   ? Fixtures::profileFolder()
                                     : Fixtures::photoFolder();
    BenchWindow browser(folder / firstPhotoName);
    if (!browser.opened(progressive || profile ? 3 : photoCount)) {
        state.SkipWithError("the window did not open the photo folder");
        return;
    }
    std::filesystem::path next;
    const PairTimes t = timePair(
        state,
        [&] {
            next = browser.nextPhoto();
            browser.window().waitForPreparedNeighbours(); // the user looked a while
        },
        [&] { benchmark::DoNotOptimize(libjpegEighth(next)); }, [&] { browser.move(); });
    if (browser.showedMessage()) {
        state.SkipWithError("a move showed a message");
        return;
    }
    const double faster = 1 / t.ratio();
    state.counters["faster"] = faster;
    const char* kind = progressive ? "progressive"
                       : profile   ? "baseline with an Adobe RGB profile,"
                                   : "baseline";
    recordFigure({printed("5%s. Move to a prepared neighbour, %s 6000x4000 (command to painted "
                          "picture), against libjpeg's 1/8 decode of the photo",
                          progressive ? "b"
                          : profile   ? "e"
                                      : "a",
                          kind),
                  printed("%.1fx faster", faster), faster, "at least 4x faster and under 16 ms",
                  true, faster >= 4.0 && t.medianOurs() < frameSeconds,
                  printed("%.2f ms a move against %.1f ms", t.medianOurs() * 1e3,
                          t.medianReference() * 1e3)});
}
BENCHMARK(BM_MoveToPreparedNeighbour)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);

constexpr int movesBackToBack = 8;

// The figure of `movesBackToBack` moves timed against a reference, per move.
void recordMovesBackToBack(benchmark::State& state, const BenchWindow& browser, const PairTimes& t,
                           const char* what, const char* goal, bool met)
{
    if (browser.showedMessage()) {
        state.SkipWithError("a move showed a message");
        return;
    }
    state.counters["ratio"] = t.ratio();
    recordFigure({what, printed("%.2fx the time", t.ratio()), t.ratio(), goal, true, met,
                  printed("%.1f ms a move against %.1f ms", t.medianOurs() * 1e3 / movesBackToBack,
                          t.medianReference() * 1e3 / movesBackToBack)});
}

// Moves back to back, each pressed as soon as the one before is painted: the
// look-ahead has no time to finish, and must not slow them down. One window
// for both: a second one in this process would find the folder claimed.
void BM_MovesBackToBack(benchmark::State& state)
{
    BenchWindow browser(Fixtures::photoFolder() / firstPhotoName);
    if (!browser.opened(photoCount)) {
        state.SkipWithError("the window did not open the photo folder");
        return;
    }
    const auto moveOn = [&] {
        for (int i = 0; i < movesBackToBack; ++i)
            browser.move();
    };
    const PairTimes t = timePair(
        state,
        [&] {
            // Nothing prepared when the presses start, and no decode left
            // running beside them.
            browser.window().waitForPreparedNeighbours();
            browser.window().setLookingAhead(false);
        },
        moveOn,
        [&] {
            browser.window().setLookingAhead(true);
            moveOn();
        });
    recordMovesBackToBack(state, browser, t,
                          "5c. Moves back to back, baseline 6000x4000, against the same moves "
                          "without looking ahead",
                          "no slower: at most 1.00x", noSlower(t.ratio()));
}
BENCHMARK(BM_MovesBackToBack)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The same moves against the least a viewer pays for them on one core:
// libjpeg's eighth-size decode of each photo shown, one after the other.
// With a second core, the photo ahead decodes beside the shown one.
void BM_MovesBackToBackAgainstDecode(benchmark::State& state)
{
    BenchWindow browser(Fixtures::photoFolder() / firstPhotoName);
    if (!browser.opened(photoCount)) {
        state.SkipWithError("the window did not open the photo folder");
        return;
    }
    std::vector<std::filesystem::path> shown;
    const PairTimes t = timePair(
        state,
        [&] {
            browser.window().waitForPreparedNeighbours();
            browser.window().setLookingAhead(false);
            browser.window().setLookingAhead(true);
            shown = browser.nextPhotos(movesBackToBack);
        },
        [&] {
            for (const auto& photo : shown)
                benchmark::DoNotOptimize(libjpegEighth(photo));
        },
        [&] {
            for (int i = 0; i < movesBackToBack; ++i)
                browser.move();
        });
    recordMovesBackToBack(state, browser, t,
                          "5f. Moves back to back, baseline 6000x4000, against libjpeg's 1/8 "
                          "decode of each photo shown, on one core",
                          "at most 0.60x", t.ratio() <= 0.6);
}
BENCHMARK(BM_MovesBackToBackAgainstDecode)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// From a new window to its first photo painted, as `miramido PHOTO` starts:
// the first show must not wait for the look-ahead it starts. Each window is
// closed, untimed, before the next start: the second would find the folder
// claimed.
void BM_StartWithPhoto(benchmark::State& state)
{
    const auto photo = Fixtures::photoFolder() / firstPhotoName;
    std::optional<BenchWindow> started;
    bool allOpened = true;
    const PairTimes t = timePair(
        state,
        [&] {
            allOpened = allOpened && (!started || started->opened(photoCount));
            started.reset(); // the end waits for a decode that runs
        },
        [&] { started.emplace(photo, LookAhead::Off); }, [&] { started.emplace(photo); });
    allOpened = allOpened && started && started->opened(photoCount);
    if (!allOpened) {
        state.SkipWithError("the window did not open the photo folder");
        return;
    }
    state.counters["ratio"] = t.ratio();
    recordFigure(
        {"5d. Start with a photo on the command line (window to painted photo), "
         "against the same start without looking ahead",
         printed("%.2fx the time", t.ratio()), t.ratio(), "no slower: at most 1.00x", true,
         noSlower(t.ratio()),
         printed("%.1f ms against %.1f ms", t.medianOurs() * 1e3, t.medianReference() * 1e3)});
}
BENCHMARK(BM_StartWithPhoto)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench
