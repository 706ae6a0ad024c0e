#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace album {

// Writes journals on a thread of its own, so that whoever hands one over
// never waits for the disk. Each file is written whole through a temporary
// that replaces it (a crash while writing leaves the previous one), or
// removed. Of several pending writes to one file only the newest is made.
// Knows nothing of the album: it gets a complete text by value.
//
// A replace that fails is tried again for about a second before the write
// counts as failed: on Windows another program (a virus scanner, a backup)
// may hold the old file a moment without delete sharing.
class JournalWriter
{
public:
    struct Job
    {
        QString path;
        std::optional<QByteArray> text; // nothing: remove the file
    };

    // Told on the writer's thread of each job made: its path, and why it
    // failed (empty when it was made).
    using Done = std::function<void(const QString& path, const QString& problem)>;

    explicit JournalWriter(Done done = {});
    // Makes the pending writes before it returns: a normal exit loses none.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    void write(Job job);
    // Returns once every write handed over so far is made (or failed).
    void waitUntilIdle();
    // Whether the last write made to `path` failed: what was handed over is
    // not in the file.
    bool failed(const QString& path) const;

private:
    void run();

    // Plain condition variables and a flag, no waits on a stop token
    // (platform/stop_wait.h says why): the writer would never be joined.
    Done done_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<Job> pending_;
    QSet<QString> failing_; // paths whose last write failed
    bool busy_ = false;
    bool closing_ = false;
    std::jthread thread_; // last: starts once the members above exist
};

} // namespace album
