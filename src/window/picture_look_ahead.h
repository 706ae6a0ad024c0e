#pragma once

#include "platform/file_stamp.h"
#include "platform/picture.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

// The pictures of the shown photo and of its neighbours. While the user looks
// at a photo, a worker thread of its own decodes the neighbours, so that a
// move to one of them finds its picture ready. A prepared picture is used only
// while its file is still the one that was read: the same name and the same
// stamp. The worker only turns files into pictures; it never sees the album or
// a widget. Keeps at most three pictures: the shown one and two neighbours.
class PictureLookAhead
{
public:
    // Turns a photo file into its picture for a box of device pixels; called
    // on the worker and on the thread that shows.
    using Decoder = std::function<platform::StampedPicture(const QString& name, QSize box)>;

    explicit PictureLookAhead(Decoder decode = platform::loadStampedPicture);
    PictureLookAhead(const PictureLookAhead&) = delete;
    PictureLookAhead& operator=(const PictureLookAhead&) = delete;
    // Waits for a decode that runs; those that wait are dropped.
    ~PictureLookAhead() = default;

    // The picture of the photo file `name` for a box of `box` device pixels,
    // null when the file cannot be shown: the prepared one while the file is
    // unchanged; else, while the worker decodes that very file, its picture
    // once it is done, never a second decode beside it; else one decoded now,
    // on the calling thread. Then prepares `neighbours` in their order and
    // drops every other picture and every decode that waits.
    QImage show(const QString& name, const std::vector<QString>& neighbours, QSize box);

    // Drops every picture and every decode that waits; a decode that runs is
    // dropped when it ends. For when the names no longer mean the files they
    // meant: another folder, renamed files.
    void forget();

    // Returns once no decode runs or waits.
    void waitUntilIdle();

    // Off, nothing is prepared or kept: every show decodes its photo. On from
    // the start; the benchmarks measure the window without it.
    void setEnabled(bool enabled);

private:
    struct Prepared
    {
        QString name;
        QSize box;
        platform::FileStamp stamp;
        QImage picture;
    };
    struct Decode
    {
        QString name;
        QSize box;
        std::uint64_t generation;
    };

    void work(const std::stop_token& stop);
    // These need the mutex held.
    bool isWanted(const QString& name, QSize box) const;
    bool isDecoding(const QString& name, QSize box) const;
    std::optional<Prepared> takePrepared(const QString& name, QSize box);

    const Decoder decode_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool enabled_ = true;
    QString shown_;
    std::vector<QString> neighbours_;
    QSize box_;
    std::uint64_t generation_ = 0; // counts what forget() dropped
    std::vector<Prepared> prepared_;
    std::deque<QString> waiting_; // decodes for box_, the first first
    std::optional<Decode> running_;
    // Last, so that it stops and is joined first, while all above still lives.
    std::jthread worker_;
};
