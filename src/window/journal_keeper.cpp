#include "journal_keeper.h"

#include "album/message_titles.h"
#include "client_area.h"
#include "qt_dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <utility>
#include <vector>

namespace {

constexpr int typingPauseMs = 2000;

} // namespace

QString restoreQuestion(const QString& shownFolder, int photoCount)
{
    // arg() applies to the last piece alone, so a "%1" in the folder's name stays untouched.
    return restoreQuestionText + QStringLiteral("\r\n") + shownFolder +
           QStringLiteral("の%1枚の写真のコメントと選択").arg(photoCount);
}

QString unreadableJournalNote(const QString& shownFolder, const QString& journalPath)
{
    return shownFolder + unreadableJournalText + QStringLiteral("\r\n") +
           QDir::toNativeSeparators(journalPath);
}

// journalFolder_ is declared before journal_, so it takes its copy before the parameter is moved
// from.
JournalKeeper::JournalKeeper(album::Album& album, platform::Dialogs& dialogs, QString journalFolder)
    : album_(album), dialogs_(dialogs), journalFolder_(journalFolder),
      journal_(std::move(journalFolder), [this](const QString&, const QString& problem) {
          // On the writer's thread: the window's takes it in turn.
          QMetaObject::invokeMethod(
              &typingPause_, [this, problem] { written(problem); }, Qt::QueuedConnection);
      })
{
    // Each change restarts the timer, so steady typing causes one write, 2000 ms after the last
    // change.
    typingPause_.setSingleShot(true);
    typingPause_.setInterval(typingPauseMs);
    QObject::connect(&typingPause_, &QTimer::timeout, &typingPause_, [this] { stored(); });
}

JournalKeeper::~JournalKeeper()
{
    // A running timer means a change that is not yet in the journal. If the comment box is already
    // deleted, the QPointer is null and the album's own comments are written.
    if (typingPause_.isActive())
        stored();
}

bool JournalKeeper::opened()
{
    // A pause still running belongs to the folder before; its timeout would act on the newly
    // opened one.
    typingPause_.stop();
    std::vector<album::JournalEntry> entries = journal_.open(album_.folderPath(), album_.photos());
    if (album::offersSomething(entries, album_.photos()))
        pending_ = std::move(entries);
    else
        pending_.reset();
    unreadable_ = journal_.unreadablePath();
    return pendingWhenShown();
}

bool JournalKeeper::tellWhenShown()
{
    if (!unreadable_.isEmpty()) {
        dialogs_.messageBox(
            unreadableJournalNote(album_.folder().shownPath, std::exchange(unreadable_, QString())),
            album::errorTitle);
        return false;
    }
    if (!pending_)
        return false;
    const QString question = restoreQuestion(album_.folder().shownPath,
                                             album::restorableCount(*pending_, album_.photos()));
    // Still pending while the question is open: a pause in typing before it
    // writes nothing over what it offers.
    const bool restore = dialogs_.question(question, album::messageTitle);
    const std::vector<album::JournalEntry> entries = std::move(*pending_);
    pending_.reset();
    if (!restore) {
        journal_.forget();
        return false;
    }
    album::restoreJournal(album_, entries);
    // Drops the photos no longer listed.
    journal_.keep(album_.photos());
    return true;
}

void JournalKeeper::closed()
{
    typingPause_.stop();
    pending_.reset();
    unreadable_.clear();
    journal_.close();
}

void JournalKeeper::stored()
{
    typingPause_.stop();
    // A journal not yet offered back is not written over.
    if (album_.isEmpty() || pending_)
        return;
    // Serialised here, written on the writer's thread: typing never waits.
    std::vector<album::Photo> photos(album_.photos().begin(), album_.photos().end());
    if (commentBox_)
        photos[static_cast<std::size_t>(album_.currentIndex())].comment = commentText(*commentBox_);
    journal_.keep(photos);
}

void JournalKeeper::flush()
{
    journal_.flush();
    // The writer has posted its results by now.
    QCoreApplication::sendPostedEvents(&typingPause_, QEvent::MetaCall);
}

void JournalKeeper::keepBeforeEnd()
{
    if (typingPause_.isActive())
        stored();
    journal_.flush();
}

void JournalKeeper::written(const QString& problem)
{
    // A success allows the next failure to be told: of failure, failure, success, failure, the
    // first and the last are told. It also cancels a message still waiting for another box to
    // close.
    if (problem.isEmpty()) {
        failureTold_ = false;
        failureToTell_ = false;
        return;
    }
    if (failureTold_)
        return;
    failureTold_ = true;
    failureToTell_ = true;
    tellFailure();
}

void JournalKeeper::tellFailure()
{
    if (!failureToTell_)
        return;
    // Told once the box in front, if any, is closed.
    if (putOffWhileABoxIsOpen(&typingPause_, [this] { tellFailure(); }))
        return;
    failureToTell_ = false;
    dialogs_.messageBox(QDir::toNativeSeparators(journalFolder_) + cannotKeepText,
                        album::errorTitle);
}

void JournalKeeper::watch(QPlainTextEdit* commentBox)
{
    commentBox_ = commentBox;
    // Tied to the timer, so no change reaches a keeper that is gone.
    QObject::connect(commentBox, &QPlainTextEdit::textChanged, &typingPause_,
                     [this] { typingPause_.start(); });
}
