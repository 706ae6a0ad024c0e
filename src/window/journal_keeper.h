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

// The question with the folder, as messages show it, and how many of its
// photos would get a comment or a choice back.
QString restoreQuestion(const QString& shownFolder, int photoCount);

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

    // After the album opened a folder with photos: reads its journal. True
    // when it holds something for them; the offer then waits for
    // offerRestore(), and until it is answered nothing is written over the
    // journal.
    bool opened();
    bool offerPending() const { return pending_.has_value(); }
    // Asks whether to restore what the pending offer holds; restores on Yes,
    // forgets the journal on No. True when the album got something back.
    bool offerRestore();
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
    QTimer typingPause_;
    // What the journal of the opened folder offers, until it is answered.
    std::optional<std::vector<album::JournalEntry>> pending_;
    album::Journal journal_;
};
