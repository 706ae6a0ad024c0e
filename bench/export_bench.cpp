// Exporting: the album export of 201 large photos against cp of the same
// files into a fresh folder, each copy then synced to the disk as the export
// does, both measured in this run; once more with photos that carry a
// position, which the copies leave out.

#include "album/album.h"
#include "album/album_export.h"
#include "bench_dialogs.h"
#include "fixtures.h"
#include "platform/files.h"

#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

namespace {

bool run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// cp as a user would run it, keeping the times as the export does, then the
// copies on the disk with one sync of their file system, as the export has
// them before they take their names.
bool runCp(const std::vector<std::string>& sources, const std::filesystem::path& target)
{
    std::filesystem::create_directory(target);
    std::vector<std::string> copy{"cp", "--preserve=timestamps"};
    copy.insert(copy.end(), sources.begin(), sources.end());
    copy.push_back(target.string());
    return run(copy) && run({"sync", "--file-system", target.string()});
}

std::size_t filesIn(const std::filesystem::path& folder)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

// The export of the photos of `folder` against cp and sync of the same
// files, recorded as `what` against `goal` (the longest time, as a ratio).
void timeExport(benchmark::State& state, const std::filesystem::path& folder, const char* what,
                double goal)
{
    const QString path = QString::fromStdString(folder.string());
    auto photoAlbum = std::make_unique<album::Album>();
    if (photoAlbum->open({path, path}) != album::Album::OpenResult::Opened ||
        photoAlbum->count() != photoCount) {
        state.SkipWithError("the photo folder did not scan");
        return;
    }
    // Full paths: the export, too, works by the folder's path, never
    // through the current directory.
    std::vector<std::string> sources;
    for (const album::Photo& photo : photoAlbum->photos())
        sources.push_back((folder / photo.fileName.toStdString()).string());

    const auto showcase = folder / album::outputFolder.toStdString();
    const auto cpTarget = Fixtures::scratch("cp-target");
    BenchDialogs dialogs;
    bool copied = true;
    const auto clear = [&] {
        // Each run starts from an empty target; a copy left behind would
        // only be dropped from the cache, never written, once removed.
        if (std::filesystem::exists(showcase) && filesIn(showcase) != sources.size() + 1)
            copied = false;
        if (std::filesystem::exists(cpTarget) && filesIn(cpTarget) != sources.size())
            copied = false;
        std::filesystem::remove_all(showcase);
        std::filesystem::remove_all(cpTarget);
        ::sync();
    };
    const PairTimes t = timePair(
        state, clear, [&] { copied = runCp(sources, cpTarget) && copied; },
        [&] {
            album::exportAlbum(photoAlbum->photos(), photoAlbum->folderPath(),
                               photoAlbum->folder().shownPath, platform::programFolder(), dialogs);
        });
    clear();
    if (!copied || dialogs.messages.contains(album::failedText)) {
        state.SkipWithError("a copy failed");
        return;
    }
    const double ratio = t.ratio();
    state.counters["of_cp"] = ratio;
    const double megabytes = static_cast<double>(std::filesystem::file_size(sources.front())) *
                             static_cast<double>(sources.size()) / 1e6;
    recordFigure({what, printed("%.2fx the time of cp", ratio), ratio,
                  printed("at most %.2fx", goal), true, ratio <= goal,
                  printed("%.0f ms against %.0f ms for cp (%.0f MB)", t.medianOurs() * 1e3,
                          t.medianReference() * 1e3, megabytes)});
}

void BM_ExportAlbum(benchmark::State& state)
{
    timeExport(state, Fixtures::photoFolder(),
               "2. Exporting 201 photos (copies and page), against cp and sync of the same files",
               1.10);
}
BENCHMARK(BM_ExportAlbum)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// Every copy's head is read and written without the position; the rest is
// copied in the kernel as before.
void BM_ExportAlbumWithPositions(benchmark::State& state)
{
    timeExport(state, Fixtures::positionFolder(),
               "2b. Exporting 201 photos that carry a position, against cp and sync of the "
               "same files",
               1.05);
}
BENCHMARK(BM_ExportAlbumWithPositions)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

// Every copy's Photoshop block is written anew without the place's datasets,
// its XMP without the place's properties.
void BM_ExportAlbumWithPlaces(benchmark::State& state)
{
    timeExport(state, Fixtures::placeFolder(),
               "2c. Exporting 201 photos that name a place, against cp and sync of the same files",
               1.05);
}
BENCHMARK(BM_ExportAlbumWithPlaces)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench
