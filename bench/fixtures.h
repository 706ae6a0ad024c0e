#pragma once

#include <QSize>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// Folders made once per run, on first use, and removed at its end.
struct Fixtures
{
    // 201 camera-sized photos, a few distinct pictures under 201 names,
    // with last-modified times out of name order.
    static const std::filesystem::path& photoFolder();
    // The photo folder's 201 photos, each carrying a position in its EXIF
    // GPS block and its XMP, as a phone writes it (by exiftool).
    static const std::filesystem::path& positionFolder();
    // The same photos naming where they were taken in words: IPTC in
    // Photoshop's block and XMP place properties (by exiftool).
    static const std::filesystem::path& placeFolder();
    // Three camera-sized photos written in progressive scans, two of them
    // copies of the first, named as the photo folder's first three.
    static const std::filesystem::path& progressiveFolder();
    // Three progressive camera-sized photos, copies of one, each with a
    // 160x120 EXIF thumbnail as cameras store it.
    static const std::filesystem::path& thumbnailFolder();
    // The photo folder's first three photos, each carrying the Adobe RGB
    // (1998) profile (Debian's colord-data), as a camera set to Adobe RGB
    // writes them, under the same names.
    static const std::filesystem::path& profileFolder();
    // A small photo, a progressive one of hugeSize and another small one,
    // named and dated in that order.
    static const std::filesystem::path& hugeFolder();
    // The panorama between two photos of a usual size.
    static const std::filesystem::path& panoramaFolder();
    // The same 201 photos (hard links) among 20,000 other files.
    static const std::filesystem::path& scanFolder();
    // A scratch folder for reference copies.
    static std::filesystem::path scratch(const std::string& name);
    static void removeAll();
};

inline constexpr int photoCount = 201;
inline constexpr int otherFileCount = 20000;
inline const std::string firstPhotoName = "DSC00000.JPG";
inline const std::string secondPhotoName = "DSC00001.JPG";
inline constexpr int hugeSide = 15000;
// A panorama far wider than high: even its eighth would not cover the box's
// other side once it is turned.
inline constexpr QSize panoramaSize(65500, 1278);

// One line of the summary: `ours` against `reference`, both seconds (or
// bytes) measured in the same run.
struct Figure
{
    std::string what;
    std::string ratioText; // as the goal states it
    double ratio = 0;
    std::string goalText;
    bool hasGoal = false;
    bool met = false;
    std::string detail;
};
void recordFigure(const Figure& figure);
void printSummary();

// printf into a string, for the summary's texts.
std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

double secondsSince(std::chrono::steady_clock::time_point start);

// Runs `reference` and `ours` once per iteration, alternately first so
// neither always meets a warmer cache, with `prepare` untimed before each.
// Other work on the machine comes and goes, so the figures are medians, and
// the ratio is the median of each iteration's own ratio: the two runs of an
// iteration share the load of their moment.
struct PairTimes
{
    std::vector<double> reference; // seconds, one per iteration
    std::vector<double> ours;

    double medianReference() const { return median(reference); }
    double medianOurs() const { return median(ours); }
    // Ours divided by the reference.
    double ratio() const;
    static double median(std::vector<double> values);
};

// As timePair, for runs that measure themselves: `reference` and `ours` each
// return the seconds they took, as when the end of what is measured comes
// before the call returns.
template <typename Reference, typename Ours>
PairTimes timeMeasuredPair(benchmark::State& state, Reference reference, Ours ours)
{
    PairTimes times;
    // Once each untimed, so whichever runs first meets no colder cache.
    reference();
    ours();
    bool referenceFirst = true;
    for (auto _ : state) {
        std::array<double, 2> took{};
        for (int turn = 0; turn < 2; ++turn) {
            const bool runReference = (turn == 0) == referenceFirst;
            took[runReference ? 0 : 1] = runReference ? reference() : ours();
        }
        times.reference.push_back(took[0]);
        times.ours.push_back(took[1]);
        state.SetIterationTime(took[1]);
        referenceFirst = !referenceFirst;
    }
    state.counters["ref_ms"] = times.medianReference() * 1e3;
    state.counters["ours_ms"] = times.medianOurs() * 1e3;
    return times;
}

template <typename Prepare, typename Reference, typename Ours>
PairTimes timePair(benchmark::State& state, Prepare prepare, Reference reference, Ours ours)
{
    const auto timed = [&](auto& run) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        run();
        return secondsSince(start);
    };
    return timeMeasuredPair(
        state, [&] { return timed(reference); }, [&] { return timed(ours); });
}

} // namespace bench
