#include "picture_loader.h"

#include <algorithm>

namespace {

// The shown photo and the two neighbours ahead of it can decode at once: on
// a machine with the cores for it, pictures catch up at the decoder's speed
// when the user moves faster than one decode.
unsigned workerCount()
{
    return std::clamp(std::thread::hardware_concurrency(), 2u, 3u);
}

// On one core a neighbour decoded beside the shown photo only slows it down.
bool hasCoresToShare()
{
    return std::thread::hardware_concurrency() > 1;
}

} // namespace

PictureLoader::PictureLoader(Deliver deliver, Decoder decode)
    : deliver_(std::move(deliver)), decode_(std::move(decode))
{
    const unsigned count = workerCount();
    workers_.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        workers_.emplace_back([this] { work(); });
}

PictureLoader::~PictureLoader()
{
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        for (Job& job : jobs_)
            job.stop.request_stop();
    }
    changed_.notify_all();
    workers_.clear(); // each stops and is joined
}

PictureLoader::Shown PictureLoader::show(const QString& name,
                                         const std::vector<QString>& neighbours, QSize box,
                                         Neighbours when)
{
    std::unique_lock lock(mutex_);
    const std::uint64_t show = ++shows_;
    shown_ = name;
    neighbours_ = enabled_ ? neighbours : std::vector<QString>{};
    neighboursWhen_ = hasCoresToShare() ? when : Neighbours::AfterShown;
    box_ = box;
    for (Job& job : jobs_)
        job.show.reset(); // an earlier show no longer waits
    std::erase_if(prepared_, [this](const Prepared& p) { return !isWanted(p.name, p.box); });
    stopUnwanted();

    std::optional<Prepared> prepared = takePrepared(name, box);
    if (prepared) {
        // The stamp is read without the lock: the workers go on meanwhile.
        lock.unlock();
        const bool unchanged = platform::fileStamp(name) == prepared->stamp;
        lock.lock();
        if (unchanged && show == shows_) {
            QImage picture = prepared->picture;
            prepared_.push_back(std::move(*prepared));
            prepareNeighbours();
            lock.unlock();
            changed_.notify_all();
            return {show, std::move(picture)};
        }
    }

    const auto running = findJob(name, box);
    if (running != jobs_.end()) {
        // Decoded already, or about to be: never a second decode beside it.
        running->show = show;
        if (!running->running)
            jobs_.splice(jobs_.begin(), jobs_, running);
        if (!running->thumbnail.isNull())
            deliver(show, Delivery::Kind::Thumbnail, running->thumbnail);
    } else {
        jobs_.push_front({name, box, generation_, show, {}, false, {}});
    }
    prepareNeighbours();
    lock.unlock();
    changed_.notify_all();
    return {show, {}};
}

void PictureLoader::forget()
{
    {
        const std::lock_guard lock(mutex_);
        ++generation_;
        shown_.clear();
        neighbours_.clear();
        prepared_.clear();
        stopUnwanted();
    }
    changed_.notify_all();
}

void PictureLoader::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty(); });
}

void PictureLoader::setEnabled(bool enabled)
{
    forget();
    const std::lock_guard lock(mutex_);
    enabled_ = enabled;
}

bool PictureLoader::setScreenProfile(const QByteArray& profile)
{
    {
        const std::lock_guard lock(mutex_);
        if (profile == screenProfile_)
            return false;
    }
    forget();
    const std::lock_guard lock(mutex_);
    screenProfile_ = profile;
    return true;
}

void PictureLoader::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        Jobs::iterator job;
        changed_.wait(lock, [&] {
            if (closing_)
                return true;
            // The shown photo's decode goes first; whether the neighbours
            // wait for its end is the show's to say.
            const bool showWaits = neighboursWhen_ == Neighbours::AfterShown &&
                                   std::any_of(jobs_.begin(), jobs_.end(),
                                               [](const Job& j) { return j.show.has_value(); });
            job = std::find_if(jobs_.begin(), jobs_.end(), [showWaits](const Job& j) {
                return !j.running && (j.show || !showWaits);
            });
            return job != jobs_.end();
        });
        if (closing_)
            return;
        // Only its worker erases a running job, so the iterator stays good.
        job->running = true;
        const QString name = job->name;
        const QSize box = job->box;
        photo::PictureLoadOptions options;
        options.stop = job->stop.get_token();
        options.memory = &memory_;
        options.screenProfile = screenProfile_;
        options.colours = &colours_;
        options.thumbnailReady = [this, job](const QImage& thumbnail) {
            const std::lock_guard lock(mutex_);
            job->thumbnail = thumbnail;
            if (job->show)
                deliver(*job->show, Delivery::Kind::Thumbnail, thumbnail);
        };
        lock.unlock();

        photo::StampedPicture loaded = decode_(name, box, options);
        // A file changed while it was read is read again for a show.
        const bool unchanged = !loaded.stamp || platform::fileStamp(name) == loaded.stamp;

        lock.lock();
        finish(job, std::move(loaded), unchanged);
        changed_.notify_all();
    }
}

void PictureLoader::finish(Jobs::iterator job, photo::StampedPicture loaded, bool unchanged)
{
    const bool stopped = loaded.stopped || job->stop.stop_requested();
    if (!stopped && !unchanged) {
        if (job->show)
            jobs_.push_front({job->name, job->box, job->generation, job->show, {}, false, {}});
        jobs_.erase(job);
        return;
    }
    if (!stopped && job->show) {
        if (loaded.picture.isNull())
            deliver(*job->show, Delivery::Kind::Failure, {});
        else
            deliver(*job->show, Delivery::Kind::Picture, loaded.picture);
    }
    // Kept only while still wanted: the user may have moved on meanwhile.
    if (!stopped && enabled_ && isWanted(*job) && !loaded.picture.isNull() && loaded.stamp)
        prepared_.push_back({job->name, job->box, *loaded.stamp, std::move(loaded.picture)});
    jobs_.erase(job);
}

bool PictureLoader::isWanted(const Job& job) const
{
    return job.generation == generation_ && isWanted(job.name, job.box);
}

bool PictureLoader::isWanted(const QString& name, QSize box) const
{
    return !name.isEmpty() && box == box_ &&
           (name == shown_ ||
            std::find(neighbours_.begin(), neighbours_.end(), name) != neighbours_.end());
}

void PictureLoader::stopUnwanted()
{
    for (auto job = jobs_.begin(); job != jobs_.end();) {
        if (isWanted(*job)) {
            ++job;
        } else if (job->running) {
            job->stop.request_stop(); // its worker erases it
            job->show.reset();
            ++job;
        } else {
            job = jobs_.erase(job);
        }
    }
}

void PictureLoader::prepareNeighbours()
{
    for (const QString& neighbour : neighbours_) {
        const bool ready = std::any_of(prepared_.begin(), prepared_.end(), [&](const Prepared& p) {
            return p.name == neighbour && p.box == box_;
        });
        if (!ready && findJob(neighbour, box_) == jobs_.end())
            jobs_.push_back({neighbour, box_, generation_, std::nullopt, {}, false, {}});
    }
}

PictureLoader::Jobs::iterator PictureLoader::findJob(const QString& name, QSize box)
{
    return std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& job) {
        return job.generation == generation_ && job.name == name && job.box == box &&
               !job.stop.stop_requested();
    });
}

std::optional<PictureLoader::Prepared> PictureLoader::takePrepared(const QString& name, QSize box)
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

void PictureLoader::deliver(std::uint64_t show, Delivery::Kind kind, QImage picture)
{
    // Under the mutex: once the loader closes, nothing reaches the window.
    if (!closing_)
        deliver_({show, kind, std::move(picture)});
}
