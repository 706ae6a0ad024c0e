#pragma once

#include "album/album.h"
#include "album/journal.h"
#include "platform/dialogs.h"

#include <QPointer>
#include <QString>
#include <QTimer>

class QPlainTextEdit;

inline const QString restoreQuestionText =
    QStringLiteral("前回のコメントと選択が残っています。復元しますか？");

// The window's side of the journal: offers it back when a folder opens, and
// keeps it up to date as the user stores and types. What the user typed but
// has not stored yet goes into the journal, never into the album.
class JournalKeeper
{
public:
    JournalKeeper(album::Album& album, platform::Dialogs& dialogs, QString journalFolder);
    // What was typed since the last write is kept on the way out too.
    ~JournalKeeper();
    JournalKeeper(const JournalKeeper&) = delete;
    JournalKeeper& operator=(const JournalKeeper&) = delete;

    // After the album opened a folder with photos: asks whether to restore
    // what its journal holds for them, when it holds anything; restores on
    // Yes, forgets the journal on No.
    void opened();
    // After the album opened no photos: nothing to keep.
    void closed();
    // After a store into the album, a rename, or before the album opens
    // another folder.
    void stored();
    // The comment box, whose text is the current photo's comment in the
    // journal; each change to it is written once the typing pauses.
    void watch(QPlainTextEdit* commentBox);

private:
    album::Album& album_;
    platform::Dialogs& dialogs_;
    QPointer<QPlainTextEdit> commentBox_;
    album::Journal journal_;
    QTimer typingPause_;
};
