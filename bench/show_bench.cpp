// Showing a photo: the program's own load against a full decode and a scale,
// and a whole previous/next move in the window.

#include "bench_dialogs.h"
#include "catalogue/module1.h"
#include "fixtures.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "window/main.h"

#include <QApplication>
#include <QImageReader>
#include <QLabel>

namespace bench {

namespace {

const QSize box(640, 480);

// What a viewer without a scaled decode does: the whole picture, then a scale.
QImage fullDecodeAndScale(const QString& path)
{
    QImageReader reader(path);
    reader.setAllocationLimit(1024);
    reader.setAutoTransform(true);
    const QImage full = reader.read();
    if (full.isNull())
        return {};
    return full.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void BM_ShowPhoto(benchmark::State& state)
{
    const QString path =
        QString::fromStdString((Fixtures::photoFolder() / firstPhotoName).string());
    if (fullDecodeAndScale(path).size() != box || platform::loadPicture(path, box).size() != box) {
        state.SkipWithError("the photo does not load");
        return;
    }
    const PairTimes t = timePair(
        state, [] {}, [&] { benchmark::DoNotOptimize(fullDecodeAndScale(path)); },
        [&] { benchmark::DoNotOptimize(platform::loadPicture(path, box)); });
    const double faster = 1 / t.ratio();
    state.counters["faster"] = faster;
    recordFigure(
        {"1a. Showing a photo: loadPicture of 6000x4000 into 640x480, against a full Qt "
         "decode and a scale",
         printed("%.2fx faster", faster), faster, "at least 4x faster", true, faster >= 4.0,
         printed("%.1f ms against %.1f ms", t.medianOurs() * 1e3, t.medianReference() * 1e3)});
}
BENCHMARK(BM_ShowPhoto)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

// A move as the user feels it: store the shown photo's data, move, load and
// show the next one, and paint the window.
void BM_MovePhoto(benchmark::State& state)
{
    const auto& folder = Fixtures::photoFolder();
    Module1 = PhotoTable{};
    BenchDialogs dialogs;
    Main window(dialogs, QString::fromStdString((folder / firstPhotoName).string()),
                platform::programFolder());
    window.show();
    QApplication::processEvents();
    if (Module1.photo_count != photoCount || window.Image1->size() != box) {
        state.SkipWithError("the window did not open the photo folder");
        return;
    }
    bool forward = true;
    const auto nextName = [&] {
        if (Module1.photo_index == Module1.photo_count - 1)
            forward = false;
        else if (Module1.photo_index == 0)
            forward = true;
        return QString::fromStdString(
            (folder /
             Module1.file_name[static_cast<std::size_t>(Module1.photo_index + (forward ? 1 : -1))]
                 .toStdString())
                .string());
    };
    QString next;
    const PairTimes t = timePair(
        state, [&] { next = nextName(); },
        [&] { benchmark::DoNotOptimize(fullDecodeAndScale(next)); },
        [&] {
            if (forward)
                window.k_incre_Click();
            else
                window.k_decre_Click();
            window.repaint();
            QApplication::processEvents();
        });
    if (!dialogs.messages.isEmpty()) {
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
