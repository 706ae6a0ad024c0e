#pragma once

#include "album/album.h"
#include "album/journal.h"
#include "platform/dialogs.h"

#include <QString>
#include <QTimer>
#include <functional>

inline const QString restoreQuestionText =
    QStringLiteral("前回のコメントと選択が残っています。復元しますか？");

// The window's side of the journal: offers it back when a folder opens, and
// keeps it up to date as the user stores and types. What the user typed but
// has not stored yet goes into the journal, never into the album.
class JournalKeeper
{
public:
    // `typedComment` gives the comment box's text, for the current photo.
    JournalKeeper(album::Album& album, platform::Dialogs& dialogs,
                  std::function<QString()> typedComment, QString journalFolder);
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
    // Each change of the comment box's text: written once the typing pauses.
    void typed();

private:
    album::Album& album_;
    platform::Dialogs& dialogs_;
    std::function<QString()> typedComment_;
    album::Journal journal_;
    QTimer typingPause_;
};
