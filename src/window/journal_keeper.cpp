#include "journal_keeper.h"

#include "album/album_export.h"

#include <QPlainTextEdit>
#include <vector>

namespace {

constexpr int typingPauseMs = 2000;

} // namespace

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

void JournalKeeper::opened()
{
    typingPause_.stop();
    const std::vector<album::JournalEntry> entries = journal_.open(album_.folderPath());
    if (!album::offersSomething(entries, album_.photos()))
        return;
    if (!dialogs_.question(restoreQuestionText, album::messageTitle)) {
        journal_.forget();
        return;
    }
    album::restoreJournal(album_, entries);
    // Drops the photos no longer listed.
    journal_.keep(album_.photos());
}

void JournalKeeper::closed()
{
    typingPause_.stop();
    journal_.close();
}

void JournalKeeper::stored()
{
    typingPause_.stop();
    if (album_.isEmpty())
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
