#include "journal_keeper.h"

#include "album/album_export.h"

#include <QPlainTextEdit>
#include <vector>

namespace {

constexpr int typingPauseMs = 2000;

} // namespace

QString restoreQuestion(const QString& shownFolder, int photoCount)
{
    return restoreQuestionText + QStringLiteral("\r\n") + shownFolder +
           QStringLiteral("の%1枚の写真のコメントと選択").arg(photoCount);
}

JournalKeeper::JournalKeeper(album::Album& album, platform::Dialogs& dialogs, QString journalFolder)
    : album_(album), dialogs_(dialogs), journal_(std::move(journalFolder))
{
    typingPause_.setSingleShot(true);
    typingPause_.setInterval(typingPauseMs);
    QObject::connect(&typingPause_, &QTimer::timeout, &typingPause_, [this] { stored(); });
}

JournalKeeper::~JournalKeeper()
{
    if (typingPause_.isActive())
        stored();
}

bool JournalKeeper::opened()
{
    typingPause_.stop();
    std::vector<album::JournalEntry> entries = journal_.open(album_.folderPath());
    if (album::offersSomething(entries, album_.photos()))
        pending_ = std::move(entries);
    else
        pending_.reset();
    return pending_.has_value();
}

bool JournalKeeper::offerRestore()
{
    if (!pending_)
        return false;
    const std::vector<album::JournalEntry> entries = std::move(*pending_);
    pending_.reset();
    const QString question = restoreQuestion(album_.folder().shownPath,
                                             album::restorableCount(entries, album_.photos()));
    if (!dialogs_.question(question, album::messageTitle)) {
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
        photos[static_cast<std::size_t>(album_.currentIndex())].comment =
            commentBox_->toPlainText();
    journal_.keep(photos);
}

void JournalKeeper::watch(QPlainTextEdit* commentBox)
{
    commentBox_ = commentBox;
    // Tied to the timer, so no change reaches a keeper that is gone.
    QObject::connect(commentBox, &QPlainTextEdit::textChanged, &typingPause_,
                     [this] { typingPause_.start(); });
}
