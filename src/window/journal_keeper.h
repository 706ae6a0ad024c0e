#pragma once

#include "album/album.h"
#include "album/journal.h"
#include "platform/dialogs.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>
#include <vector>

class QPlainTextEdit;

inline const QString restoreQuestionText =
    QStringLiteral("前回のコメントと選択が残っています。復元しますか？");

// Told once when the journal cannot be written, after the journals' folder.
inline const QString cannotKeepText =
    QStringLiteral("にコメントと選択を保存できません。入力は続けられますが、"
                   "保存できるまで次回には復元できません");

// Told once when the folder's journal cannot be read, between the folder
// and where the journal is kept.
inline const QString unreadableJournalText =
    QStringLiteral("のコメントと選択の記録を読み込めないため、復元できません。"
                   "記録は次のファイルとして残してあります");

// The question with the folder, as messages show it, and how many of its
// photos would get a comment or a choice back.
QString restoreQuestion(const QString& shownFolder, int photoCount);

// The note about a journal that cannot be read, with the folder, as
// messages show it, and the file that keeps the journal.
QString unreadableJournalNote(const QString& shownFolder, const QString& journalPath);

// The window's side of the journal: offers it back when a folder opens (or
// says that it cannot be read), and keeps it up to date as the user stores
// and types. What the user typed but
// has not stored yet goes into the journal, never into the album. A write
// that fails is told once, and again only after one succeeded.
class JournalKeeper
{
public:
    JournalKeeper(album::Album& album, platform::Dialogs& dialogs, QString journalFolder);
    // What was typed since the last write is kept on the way out too.
    ~JournalKeeper();
    JournalKeeper(const JournalKeeper&) = delete;
    JournalKeeper& operator=(const JournalKeeper&) = delete;

    // After the album opened a folder with photos: reads its journal. True
    // when it holds something for them, or cannot be read: the offer, or
    // the note, then waits for tellWhenShown(). Until an offer is answered
    // nothing is written over the journal.
    bool opened();
    bool pendingWhenShown() const { return pending_.has_value() || !unreadable_.isEmpty(); }
    // Says that the journal cannot be read, or asks whether to restore what
    // the pending offer holds: restores on Yes, forgets it on No. True when
    // the album got something back.
    bool tellWhenShown();
    // After the album opened no photos: nothing to keep.
    void closed();
    // After a store into the album, a rename, or before the album opens
    // another folder.
    void stored();
    // Returns once every write handed over so far is made and its result
    // taken in (tests).
    void flush();
    // When the program is about to end without closing (a logout, a signal):
    // what was typed since the last write is written, and this returns once
    // it is on the disk. Nothing is told: no box stands in the way of the end.
    void keepBeforeEnd();
    // The comment box, whose text is the current photo's comment in the
    // journal; each change to it is written once the typing pauses.
    void watch(QPlainTextEdit* commentBox);

private:
    // On the window's thread, after each write the writer made.
    void written(const QString& problem);
    void tellFailure();

    album::Album& album_;
    platform::Dialogs& dialogs_;
    QString journalFolder_;
    QPointer<QPlainTextEdit> commentBox_;
    // Also where the writer's results are taken to the window's thread: it
    // outlives the writer.
    QTimer typingPause_;
    // What the journal of the opened folder offers, until it is answered.
    std::optional<std::vector<album::JournalEntry>> pending_;
    // Where the journal that could not be read is, until that is told.
    QString unreadable_;
    bool failureTold_ = false;
    bool failureToTell_ = false;
    // Last: its writer stops before the members above go.
    album::Journal journal_;
};
