#include "journal_writer.h"

#include "journal.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <chrono>

namespace album {

namespace {

struct Outcome
{
    QString problem; // in one line, for stderr; empty on success
    bool replaceFailed = false;
};

Outcome make(const JournalWriter::Job& job)
{
    if (!job.text) {
        QFile file(job.path);
        if (!file.exists() || file.remove())
            return {};
        return {file.errorString()};
    }
    const QString folder = QFileInfo(job.path).absolutePath();
    if (!makeJournalFolder(folder))
        return {QStringLiteral("cannot make the folder %1").arg(folder)};
    QSaveFile file(job.path);
    // Unbuffered, so that a write the disk refuses (a full home) fails here:
    // Qt's commit lets a failed flush of its buffer pass, and an empty file
    // would take the journal's place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {file.errorString()};
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(*job.text) != job.text->size() || file.error() != QFileDevice::NoError)
        return {file.errorString()};
    if (!file.commit())
        return {file.errorString(), true};
    return {};
}

constexpr int replaceTries = 6;
constexpr auto replacePause = std::chrono::milliseconds(200);

// A replace that fails is tried again for about a second.
QString makeTrying(const JournalWriter::Job& job)
{
    Outcome outcome = make(job);
    // The first try is already counted, so at most five pauses of 200 ms follow: one second.
    for (int tried = 1; outcome.replaceFailed && tried < replaceTries; ++tried) {
        std::this_thread::sleep_for(replacePause);
        outcome = make(job);
    }
    return outcome.problem;
}

} // namespace

JournalWriter::JournalWriter(Done done) : done_(std::move(done)), thread_([this] { run(); }) {}

JournalWriter::~JournalWriter()
{
    // The thread ends only once nothing is pending; the thread's member
    // joins it.
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_one();
}

void JournalWriter::write(Job job)
{
    {
        const std::lock_guard lock(mutex_);
        const auto same = std::find_if(pending_.begin(), pending_.end(),
                                       [&job](const Job& p) { return p.path == job.path; });
        // The newer job takes the older one's place in the queue. A job already taken by run() is
        // no longer here, so a new one for its path is queued and made after it.
        if (same != pending_.end())
            *same = std::move(job);
        else
            pending_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void JournalWriter::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pending_.empty() && !busy_; });
}

bool JournalWriter::failed(const QString& path) const
{
    const std::lock_guard lock(mutex_);
    return failing_.contains(path);
}

void JournalWriter::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !pending_.empty() || closing_; });
        // Tested instead of closing_, so that jobs queued before closing are still made.
        if (pending_.empty())
            return;
        std::vector<Job> jobs;
        jobs.swap(pending_);
        busy_ = true;
        lock.unlock();
        for (const Job& job : jobs) {
            const QString problem = makeTrying(job);
            bool firstFailure = false;
            {
                const std::lock_guard failingLock(mutex_);
                if (problem.isEmpty()) {
                    failing_.remove(job.path);
                } else if (!failing_.contains(job.path)) {
                    firstFailure = true;
                    failing_.insert(job.path);
                }
            }
            // One line per failing file, not one per key press.
            if (firstFailure)
                reportJournalProblem(
                    QStringLiteral("cannot write the journal %1: %2").arg(job.path, problem));
            // Called without the lock, so the callback may call write() or failed().
            // waitUntilIdle() would never return here, since busy_ is still set.
            if (done_)
                done_(job.path, problem);
        }
        // Jobs queued during the batch need no new wake-up: the wait tests pending_ before it
        // sleeps.
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

} // namespace album
