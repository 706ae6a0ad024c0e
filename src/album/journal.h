#pragma once

#include "album.h"
#include "journal_writer.h"
#include "photo.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace album {

// The file a comment was typed for, as the folder's scan saw it: another
// file under the same name (a card formatted in the camera, another card in
// the same reader) differs in its size or time.
struct JournalFile
{
    std::int64_t size = 0;
    QString modified; // local time, "yyyy-MM-ddTHH:mm:ss"
    bool operator==(const JournalFile&) const = default;
};

// What the user gave one photo, as a journal keeps it.
struct JournalEntry
{
    QString fileName;
    QString comment;
    bool included = true;
    // None in a journal of the first version: such an entry goes by the
    // file's name alone.
    std::optional<JournalFile> file = std::nullopt;
    bool operator==(const JournalEntry&) const = default;
};

// What was typed for one set of photos that the folder's path held: one
// memory card of several read in turn in the same reader, say.
struct JournalSet
{
    QString volume; // the volume's serial number where the system gives one
    std::vector<JournalEntry> entries;
    bool operator==(const JournalSet&) const = default;
};

// The text of a journal, JSON in UTF-8 (Qt writes the keys sorted):
//
//   {
//       "folder": "/home/user/photos",
//       "format": "Miramido journal",
//       "sets": [
//           {
//               "photos": [
//                   { "comment": "海", "file": "DSC00002.JPG", "included": true,
//                     "modified": "2004-05-16T09:01:00", "size": 48213 },
//                   ...
//               ],
//               "volume": "1A2B-3C4D"
//           },
//           ...
//       ],
//       "version": 2
//   }
//
// "folder" is the work folder's canonical path. Each set holds only the
// photos whose comment is not empty or that are left out, in album order;
// the set worked on last comes first. "volume" is left out where the
// system names none. A journal of version 1 has a single "photos" array
// in place of "sets", its entries without "size" and "modified". Other
// keys are ignored.
inline const QString journalFormat = QStringLiteral("Miramido journal");
constexpr int journalVersion = 2;

// How many sets one folder's journal keeps: the typing of the sets worked
// on longest ago goes once more were worked on.
constexpr std::size_t journalSetLimit = 20;

// The file of `photo`, as its entry keeps it.
JournalFile journalFile(const Photo& photo);

// The photos that differ from a new photo's empty comment and inclusion.
std::vector<JournalEntry> journalEntries(std::span<const Photo> photos);

QByteArray journalText(const QString& folder, const std::vector<JournalSet>& sets);

struct ParsedJournal
{
    QString folder;
    std::vector<JournalSet> sets;
};

// Nothing when `text` is not a whole journal of this or an earlier version;
// `problem` then says why, in one line.
std::optional<ParsedJournal> parseJournal(const QByteArray& text, QString& problem);

// Whether restoring would give any of `photos` a comment or leave it out.
bool offersSomething(const std::vector<JournalEntry>& entries, std::span<const Photo> photos);
// How many of `photos` restoring would give a comment or leave out.
int restorableCount(const std::vector<JournalEntry>& entries, std::span<const Photo> photos);

// Gives each listed photo the comment and choice of the entry for its file:
// the same name, and the same size and time where the entry keeps them.
// Photos without one keep theirs.
void restoreJournal(Album& album, const std::vector<JournalEntry>& entries);

// The set of `sets` that was typed for `photos` on the volume `volume`: the
// one that gives the most of them something back, the one worked on last
// among equals. Nothing when none gives any of them anything.
std::optional<std::size_t> setOfPhotos(const std::vector<JournalSet>& sets, const QString& volume,
                                       std::span<const Photo> photos);

// The folder for journals in the user's own data folder (empty when the
// system names none).
QString defaultJournalFolder();

// Makes the journals' folder `folder` where nothing stands under its name,
// readable by the user alone: the journals hold what the user typed. False
// when it cannot be made.
bool makeJournalFolder(const QString& folder);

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
    // gives what it holds for `photos`, the folder's photos: nothing when it
    // holds nothing for them, or when it cannot be read (one line on stderr
    // says why, and unreadablePath() where it is). What it holds for other
    // photos that had the folder's path stays as it is.
    std::vector<JournalEntry> open(const QString& folderPath, std::span<const Photo> photos);
    // No current journal: keeping and forgetting do nothing.
    void close();

    // Writes what `photos` hold into the current journal, unless the journal
    // holds that already: a write that failed holds nothing, and the next
    // keep tries again. True when a write was handed over.
    bool keep(std::span<const Photo> photos);
    // Removes what the current journal holds for the photos it was opened
    // with; what it holds for others stays.
    void forget();

    // Returns once every write handed over so far is on disk.
    void flush();

    // The current journal's file; empty when there is none.
    const QString& path() const { return path_; }
    // Where the journal that the last open could not read is now (set
    // aside under another name, or where it was); empty when it was read.
    const QString& unreadablePath() const { return unreadablePath_; }

private:
    // Where a folder's journal is read from, and the folder it names.
    struct StoredJournal
    {
        QString path;
        QString folder;
    };

    // The stored journal of the folder at `folderPath`, `folder` by its
    // identity, whose journal belongs at `path`: there, or under an earlier
    // version's key. Nothing when neither is on the disk.
    std::optional<StoredJournal> storedJournal(const QString& folderPath, const QString& folder,
                                               const QString& path);
    // Sets the unreadable journal at `path` aside and says so; whether a new
    // one may start.
    bool setAside(const QString& path, const QString& problem);
    // Makes the journal at `path`, of the work folder `folder`, the current one.
    void start(const QString& folder, const QString& path);
    // The entries of the set of `sets` typed for `photos`; the other sets
    // are kept to be written back.
    std::vector<JournalEntry> takeSets(std::vector<JournalSet> sets, std::span<const Photo> photos);

    QString journalFolder_;
    QString folder_;
    QString path_;
    // The journal under an earlier version's key, read in place of one under
    // the current key: forgetting removes it too; the next open, once the
    // current one is written, removes it.
    QString earlierPath_;
    QString volume_;
    // What the file holds for the sets of other photos, the one worked on
    // last first.
    std::vector<JournalSet> otherSets_;
    std::vector<JournalEntry> written_; // what the file holds for these photos
    QString unreadablePath_;
    JournalWriter writer_;
};

// One line about a journal that cannot be read or written, on the standard
// error: the program goes on without it.
void reportJournalProblem(const QString& problem);

} // namespace album
