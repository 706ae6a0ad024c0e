#include "folder_claim.h"

#include "journal.h"
#include "platform/desktop.h"
#include "platform/file_lock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QThread>
#include <QTimer>

namespace album {

namespace {

constexpr int callPollMs = 50;
// How often the holder looks for calls that the watch of their folder
// missed: wine's, for one, drops a change now and then.
constexpr int callLookMs = 1000;

// Leaves this program's call in `calls`; its path, or empty when it cannot.
QString leaveCall(const QString& calls)
{
    if (!QDir().mkpath(calls))
        return {};
    const QString path =
        calls + QLatin1Char('/') + QString::number(QCoreApplication::applicationPid());
    QFile call(path);
    return call.open(QIODevice::WriteOnly | QIODevice::NewOnly) ? path : QString();
}

} // namespace

struct FolderClaims::Held
{
    Held(const QString& lockPath, QString callsFolder)
        : lock(lockPath), calls(std::move(callsFolder))
    {}
    ~Held()
    {
        if (!lock.isLocked())
            return;
        watcher.removePath(calls);
        // Unless a call came meanwhile: that program then finds the lock
        // free and opens the folder itself.
        QDir().rmdir(calls);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    platform::FileLock lock;
    QString calls;
    QFileSystemWatcher watcher;
    QTimer look;
};

FolderClaims::FolderClaims(QString journalFolder, QObject* parent)
    : QObject(parent), journalFolder_(std::move(journalFolder))
{}

FolderClaims::~FolderClaims() = default;

FolderClaims::Outcome FolderClaims::claim(const QString& folderPath, WhenHeld whenHeld,
                                          int answerMs)
{
    latest_.clear();
    latestIsNew_ = false;
    const QString folder = canonicalFolder(folderPath);
    if (journalFolder_.isEmpty() || folder.isEmpty() || !makeJournalFolder(journalFolder_))
        return Outcome::Unclaimable;
    if (held_.contains(folder)) {
        latest_ = folder;
        return Outcome::Claimed;
    }

    const QString key = journalFolder_ + QLatin1Char('/') + folderFileKey(folder);
    auto held =
        std::make_unique<Held>(key + QStringLiteral(".lock"), key + QStringLiteral(".calls"));
    if (const std::optional<Outcome> outcome = takeLock(*held, whenHeld, answerMs))
        return *outcome;
    hold(folder, std::move(held));
    return Outcome::Claimed;
}

std::optional<FolderClaims::Outcome> FolderClaims::takeLock(Held& held, WhenHeld whenHeld,
                                                            int answerMs)
{
    QString call; // this program's, once left
    const QDeadlineTimer answer(answerMs);
    for (;;) {
        const platform::FileLock::Outcome taken = held.lock.tryLock();
        if (taken == platform::FileLock::Outcome::Taken)
            break;
        if (taken == platform::FileLock::Outcome::Failed) {
            if (!call.isEmpty())
                QFile::remove(call);
            return Outcome::Unclaimable;
        }
        if (whenHeld == WhenHeld::Refuse)
            return Outcome::HeldElsewhere;
        if (call.isEmpty()) {
            // Windows lets a program bring its window to the front only when
            // the program in front lets it.
            if (const std::optional<qint64> holder = held.lock.holder())
                platform::allowToComeForward(*holder);
            call = leaveCall(held.calls);
            if (call.isEmpty())
                return Outcome::HeldElsewhere;
        } else if (!QFileInfo::exists(call)) {
            return Outcome::HandedOver;
        }
        if (answer.hasExpired())
            return QFile::remove(call) ? Outcome::HeldElsewhere : Outcome::HandedOver;
        QThread::msleep(callPollMs);
    }
    // The holder gave the folder up while the call waited.
    if (!call.isEmpty())
        QFile::remove(call);
    return std::nullopt;
}

void FolderClaims::hold(const QString& folder, std::unique_ptr<Held> held)
{
    QDir().mkpath(held->calls);
    held->watcher.addPath(held->calls);
    connect(&held->watcher, &QFileSystemWatcher::directoryChanged, this,
            [this, folder] { answerCalls(folder); });
    connect(&held->look, &QTimer::timeout, this, [this, folder] { answerCalls(folder); });
    held->look.start(callLookMs);
    held_.emplace(folder, std::move(held));
    latest_ = folder;
    latestIsNew_ = true;
    // Calls left between the lock and the watch.
    QMetaObject::invokeMethod(
        this, [this, folder] { answerCalls(folder); }, Qt::QueuedConnection);
}

void FolderClaims::answerCalls(const QString& folder)
{
    const auto held = held_.find(folder);
    if (held == held_.end())
        return;
    bool answered = false;
    const QDir calls(held->second->calls);
    const QDateTime now = QDateTime::currentDateTime();
    for (const QFileInfo& call : calls.entryInfoList(QDir::Files | QDir::Hidden)) {
        // Its caller has stopped waiting long since, or was killed waiting.
        const bool stale = call.lastModified().msecsTo(now) > 2 * longestAnswerMs;
        answered = (QFile::remove(call.filePath()) && !stale) || answered;
    }
    if (answered)
        emit called();
}

void FolderClaims::keepLatest()
{
    std::erase_if(held_, [this](const auto& held) { return held.first != latest_; });
}

void FolderClaims::dropLatest()
{
    if (latestIsNew_)
        held_.erase(latest_);
    latest_.clear();
    latestIsNew_ = false;
}

void FolderClaims::releaseAll()
{
    held_.clear();
    latest_.clear();
    latestIsNew_ = false;
}

} // namespace album
