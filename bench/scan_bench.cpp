// Scanning: opening the album (scan and sort) against a
// bare directory listing of the same folder of 201 photos among 20,000 other
// files.

#include "album/album.h"
#include "fixtures.h"

#include <dirent.h>
#include <memory>

namespace bench {

namespace {

// Sums the name lengths so that the walk has a result to hand back; no entry is looked at beyond
// its name. A folder that cannot be opened gives 0.
std::size_t bareListing(const std::string& folder)
{
    std::size_t bytes = 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    while (const dirent* entry = readdir(dir))
        bytes += std::char_traits<char>::length(entry->d_name);
    closedir(dir);
    return bytes;
}

void BM_ScanFolder(benchmark::State& state)
{
    const QString path = QString::fromStdString(Fixtures::scanFolder().string());
    const album::WorkFolder folder{path, path};
    auto photoAlbum = std::make_unique<album::Album>();
    // Opened once before the timing, so that a missing folder, a cut album or a wrong count ends
    // in an error and not in a figure.
    if (photoAlbum->open(folder) != album::Album::OpenResult::Opened ||
        photoAlbum->count() != photoCount) {
        state.SkipWithError("the scan did not find the photos");
        return;
    }
    // Every timed open refills the same album, so its construction stays out of the figure.
    const PairTimes t = timePair(
        state, [] {},
        [&] { benchmark::DoNotOptimize(bareListing(Fixtures::scanFolder().string())); },
        [&] { benchmark::DoNotOptimize(photoAlbum->open(folder)); });
    // Our time over the listing's: 3 ms against 2 ms gives 1.50, and exactly 2.0 still meets the
    // target.
    const double ratio = t.ratio();
    state.counters["of_listing"] = ratio;
    recordFigure(
        {"3. Scanning 201 photos among 20,000 files (scan and sort), against a bare "
         "listing",
         printed("%.2fx the time of the listing", ratio), ratio, "within 2x", true, ratio <= 2.0,
         printed("%.2f ms against %.2f ms", t.medianOurs() * 1e3, t.medianReference() * 1e3)});
}
BENCHMARK(BM_ScanFolder)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench
