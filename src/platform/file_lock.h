#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace platform {

// An exclusive lock on a file, taken without waiting and held for as long as
// this object has it. The system keeps the lock, not the file's contents:
// it lets go when the program ends, however it ends, so a killed or crashed
// holder leaves only the file behind, and taking the lock sends nothing to
// the disk to wait for. Two locks of one file refuse each other within one
// program as between programs. The file keeps the holder's process id, for
// a program that finds the lock held. It is never removed: a removal would
// race a program that has just opened it to take the lock.
class FileLock
{
public:
    enum class Outcome
    {
        Taken,         // held by this object now (or already)
        HeldElsewhere, // held by another lock of the file, here or elsewhere
        Failed,        // the file cannot be made or locked here
    };

    explicit FileLock(QString path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Makes the file when it is missing.
    Outcome tryLock();
    bool isLocked() const;
    // The process id that the holder of the file's lock wrote into it;
    // nothing when it cannot be read.
    std::optional<qint64> holder() const;

private:
    // What the holder writes into the file: its process id, one line.
    static QByteArray holderLine();

    QString path_;
#ifdef _WIN32
    void* handle_ = nullptr; // the file, while locked
#else
    int fd_ = -1; // the file, while locked
#endif
};

} // namespace platform
