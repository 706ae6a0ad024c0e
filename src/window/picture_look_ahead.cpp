/*
 * Serves the shown photo's picture on the calling thread and decodes its neighbours ahead of time
 * on one worker. show() drops the pictures no longer wanted, takes or decodes the shown one, then
 * queues the neighbours in waiting_; work() takes them from there one by one and puts the results
 * into prepared_, where a later show() finds them. One mutex guards this shared state, but both
 * sides let go of it while a file is read, so work() asks afterwards whether its result is still
 * wanted.
 */
#include "picture_look_ahead.h"

#include <algorithm>

PictureLookAhead::PictureLookAhead(Decoder decode)
    : decode_(std::move(decode)), worker_([this](const std::stop_token& stop) { work(stop); })
{}

QImage PictureLookAhead::show(const QString& name, const std::vector<QString>& neighbours,
                              QSize box)
{
    std::unique_lock lock(mutex_);
    shown_ = name;
    neighbours_ = enabled_ ? neighbours : std::vector<QString>{};
    box_ = box;
    waiting_.clear();
    // isWanted() compares with the three fields just set, so they come first. Another box drops
    // every prepared picture, even one of the same photo.
    std::erase_if(prepared_, [this](const Prepared& p) { return !isWanted(p.name, p.box); });
    // A progressive photo's decode holds all its coefficients: one at a time.
    changed_.wait(lock, [&] { return !isDecoding(name, box); });
    // The entry leaves the list here and goes back below only after its stamp is compared, so a
    // stale picture is not kept and a good one is not listed twice.
    std::optional<Prepared> prepared = takePrepared(name, box);
    lock.unlock();

    platform::StampedPicture shown;
    if (prepared && platform::fileStamp(name) == prepared->stamp)
        shown = {std::move(prepared->picture), prepared->stamp};
    else
        shown = decode_(name, box);

    lock.lock();
    if (enabled_ && !shown.picture.isNull() && shown.stamp)
        prepared_.push_back({name, box, *shown.stamp, shown.picture});
    for (const QString& neighbour : neighbours_) {
        const bool ready = std::any_of(prepared_.begin(), prepared_.end(), [&](const Prepared& p) {
            return p.name == neighbour && p.box == box;
        });
        // A neighbour that the worker is decoding is not queued again: work() keeps that result,
        // since the name is wanted.
        if (!ready && !isDecoding(neighbour, box))
            waiting_.push_back(neighbour);
    }
    lock.unlock();
    changed_.notify_all();
    return shown.picture;
}

void PictureLookAhead::forget()
{
    {
        const std::lock_guard lock(mutex_);
        // A running decode cannot be called back. Its older generation makes work() throw the
        // result away, even when the same name is shown again.
        ++generation_;
        shown_.clear();
        neighbours_.clear();
        prepared_.clear();
        waiting_.clear();
    }
    changed_.notify_all();
}

void PictureLookAhead::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    // Both are needed: work() takes a name off the queue before it decodes it.
    changed_.wait(lock, [this] { return waiting_.empty() && !running_; });
}

void PictureLookAhead::setEnabled(bool enabled)
{
    forget();
    const std::lock_guard lock(mutex_);
    enabled_ = enabled;
}

void PictureLookAhead::work(const std::stop_token& stop)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // The wait also ends when the thread is asked to stop, perhaps with names still queued, so
        // the stop is checked before one is taken.
        changed_.wait(lock, stop, [this] { return !waiting_.empty(); });
        if (stop.stop_requested())
            return;
        const Decode decode{waiting_.front(), box_, generation_};
        waiting_.pop_front();
        running_ = decode;
        lock.unlock();

        platform::StampedPicture loaded = decode_(decode.name, decode.box);

        lock.lock();
        running_.reset();
        // Kept only while still wanted: the user may have moved on meanwhile.
        if (decode.generation == generation_ && isWanted(decode.name, decode.box) &&
            !loaded.picture.isNull() && loaded.stamp)
            prepared_.push_back(
                {decode.name, decode.box, *loaded.stamp, std::move(loaded.picture)});
        changed_.notify_all();
    }
}

bool PictureLookAhead::isWanted(const QString& name, QSize box) const
{
    return box == box_ && (name == shown_ || std::find(neighbours_.begin(), neighbours_.end(),
                                                       name) != neighbours_.end());
}

bool PictureLookAhead::isDecoding(const QString& name, QSize box) const
{
    // A decode from before forget() does not count, as its result will be dropped: waiting for it
    // would gain nothing.
    return running_ && running_->generation == generation_ && running_->name == name &&
           running_->box == box;
}

std::optional<PictureLookAhead::Prepared> PictureLookAhead::takePrepared(const QString& name,
                                                                         QSize box)
{
    const auto found = std::find_if(prepared_.begin(), prepared_.end(), [&](const Prepared& p) {
        return p.name == name && p.box == box;
    });
    if (found == prepared_.end())
        return std::nullopt;
    Prepared taken = std::move(*found);
    prepared_.erase(found);
    return taken;
}
