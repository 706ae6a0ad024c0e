// Scanning: the folder scan and sort against a bare directory listing of the
// same folder of 201 photos among 20,000 other files.

#include "catalogue/folder_scan.h"
#include "fixtures.h"

#include <dirent.h>
#include <memory>

namespace bench {

namespace {

std::size_t bareListing()
{
    std::size_t bytes = 0;
    DIR* dir = opendir(".");
    if (!dir)
        return 0;
    while (const dirent* entry = readdir(dir))
        bytes += std::char_traits<char>::length(entry->d_name);
    closedir(dir);
    return bytes;
}

void BM_ScanFolder(benchmark::State& state)
{
    enterFolder(Fixtures::scanFolder());
    auto table = std::make_unique<PhotoTable>();
    if (catalogue::scanCurrentFolder(*table) != catalogue::ScanResult::Filled ||
        table->photo_count != photoCount) {
        state.SkipWithError("the scan did not find the photos");
        return;
    }
    const PairTimes t = timePair(
        state, [] {}, [] { benchmark::DoNotOptimize(bareListing()); },
        [&] { benchmark::DoNotOptimize(catalogue::scanCurrentFolder(*table)); });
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
