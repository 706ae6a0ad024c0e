#pragma once

#include "album.h"
#include "journal_writer.h"
#include "photo.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace album {

// What the user gave one photo, as a journal keeps it.
struct JournalEntry
{
    QString fileName;
    QString comment;
    bool included = true;
    bool operator==(const JournalEntry&) const = default;
};

// The text of a journal, JSON in UTF-8 (Qt writes the keys sorted):
//
//   {
//       "folder": "/home/user/photos",
//       "format": "Miramido journal",
//       "photos": [
//           { "comment": "海", "file": "DSC00002.JPG", "included": true },
//           { "comment": "", "file": "DSC00003.JPG", "included": false }
//       ],
//       "version": 1
//   }
//
// "folder" is the work folder's canonical path; "photos" holds only the
// photos whose comment is not empty or that are left out, in album order.
// Other keys are ignored.
inline const QString journalFormat = QStringLiteral("Miramido journal");
constexpr int journalVersion = 1;

// The photos that differ from a new photo's empty comment and inclusion.
std::vector<JournalEntry> journalEntries(std::span<const Photo> photos);

QByteArray journalText(const QString& folder, const std::vector<JournalEntry>& entries);

struct ParsedJournal
{
    QString folder;
    std::vector<JournalEntry> entries;
};

// Nothing when `text` is not a whole journal of this or an earlier version;
// `problem` then says why, in one line.
std::optional<ParsedJournal> parseJournal(const QByteArray& text, QString& problem);

// Whether restoring would give any of `photos` a comment or leave it out.
bool offersSomething(const std::vector<JournalEntry>& entries, std::span<const Photo> photos);
// How many of `photos` restoring would give a comment or leave out.
int restorableCount(const std::vector<JournalEntry>& entries, std::span<const Photo> photos);

// Gives each listed photo the comment and choice of the entry with its file
// name. Photos without one keep theirs.
void restoreJournal(Album& album, const std::vector<JournalEntry>& entries);

// The folder for journals in the user's own data folder (empty when the
// system names none).
QString defaultJournalFolder();

// The text every spelling of the folder `folderPath` gives, by which its
// journal is found (platform::folderIdentity): on Linux its canonical path.
// Empty when the folder does not exist.
QString canonicalFolder(const QString& folderPath);

// The name, without its ending, of what the journal folder keeps for the
// work folder `folder` (a canonicalFolder): its journal, and its lock.
QString folderFileKey(const QString& folder);

// The file in `journalFolder` that keeps the journal of the work folder
// `folder` (a canonicalFolder).
QString journalPath(const QString& journalFolder, const QString& folder);

// The journal of one work folder at a time. Reads on the caller's thread;
// writes through a JournalWriter. A journal that cannot be read is set aside
// under another name, never written over.
class Journal
{
public:
    // `done` hears of each write on the writer's thread (see JournalWriter).
    explicit Journal(QString journalFolder, JournalWriter::Done done = {});

    // Makes the journal of the folder at `folderPath` the current one and
    // gives what it holds: nothing when there is none, or when it cannot be
    // read (one line on stderr says why).
    std::vector<JournalEntry> open(const QString& folderPath);
    // No current journal: keeping and forgetting do nothing.
    void close();

    // Writes what `photos` hold into the current journal, unless the journal
    // holds that already: a write that failed holds nothing, and the next
    // keep tries again. True when a write was handed over.
    bool keep(std::span<const Photo> photos);
    // Removes the current journal.
    void forget();

    // Returns once every write handed over so far is on disk.
    void flush();

    // The current journal's file; empty when there is none.
    const QString& path() const { return path_; }

private:
    QString journalFolder_;
    QString folder_;
    QString path_;
    // The journal under an earlier version's key, read in place of one under
    // the current key: forgetting removes it too; the next open, once the
    // current one is written, removes it.
    QString earlierPath_;
    std::vector<JournalEntry> written_; // what the file holds now
    JournalWriter writer_;
};

// One line about a journal that cannot be read or written, on the standard
// error: the program goes on without it.
void reportJournalProblem(const QString& problem);

} // namespace album
