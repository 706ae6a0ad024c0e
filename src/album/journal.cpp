/*
 * Turns what was typed for a folder's photos into JSON text and back, and finds which stored
 * entries fit the photos now in the folder. Journal::open reads and parses on the caller's thread,
 * then splits the stored sets: the one that fits the photos goes to the caller, the rest wait in
 * otherSets_. Later keep and forget build a new text from both and hand it to the writer. open
 * comes first, since keep and forget do nothing while path_ is empty. A file that cannot be parsed
 * is renamed, and where that fails no journal becomes current, so nothing is written over it.
 */
#include "journal.h"

#include "platform/date_text.h"
#include "platform/folder_identity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace album {

void reportJournalProblem(const QString& problem)
{
    // Straight to the standard error, on every system: Qt's own messages go
    // to the debugger's output on Windows when there is no console.
    std::fprintf(stderr, "Miramido: %s\n", qUtf8Printable(problem));
    std::fflush(stderr);
}

namespace {

// The same keys serve writing and reading, so a changed spelling cuts off the journals already on
// the disk: with another word for "format" or "sets", parseJournal would refuse them whole.
const QString formatKey = QStringLiteral("format");
const QString versionKey = QStringLiteral("version");
const QString folderKey = QStringLiteral("folder");
const QString setsKey = QStringLiteral("sets");
const QString volumeKey = QStringLiteral("volume");
const QString photosKey = QStringLiteral("photos");
const QString fileKey = QStringLiteral("file");
const QString sizeKey = QStringLiteral("size");
const QString modifiedKey = QStringLiteral("modified");
const QString commentKey = QStringLiteral("comment");
const QString includedKey = QStringLiteral("included");

// The state that needs no entry: journalEntries leaves such photos out, and restorableCount does
// not count an entry that holds it. An empty comment on a photo that is left out is not the
// default, as the choice would be lost.
bool isDefault(const QString& comment, bool included)
{
    return comment.isEmpty() && included;
}

// An entry without a file matches by name alone. One with a file needs the same size and the same
// time text too: an entry for 48213 bytes does not fit a photo of that name with 50000.
bool isFor(const JournalEntry& entry, const Photo& photo)
{
    return entry.fileName == photo.fileName && (!entry.file || *entry.file == journalFile(photo));
}

// The entries by file name, in their order: a journal edited by hand may
// repeat a name, and the first entry for the photo's file counts. Where none
// has the photo's name, one for the same file (its size and time) under the
// name in other letter case counts: a lower-case renaming cut short (a kill,
// a power cut) left the journal with the names from before it.
class EntriesByName
{
public:
    // Stores pointers into `entries`, so that vector must outlive this object and must not grow or
    // be moved from meanwhile.
    explicit EntriesByName(const std::vector<JournalEntry>& entries)
    {
        for (const JournalEntry& entry : entries) {
            named_[entry.fileName].push_back(&entry);
            // entryFor reads `*entry->file` in this second index without a test, so entries that
            // have no file must stay out of it. They could not be told from another photo's under
            // a name that differs in case.
            if (entry.file)
                folded_[entry.fileName.toCaseFolded()].push_back(&entry);
        }
    }

    // The exact name goes first, and the folded one is tried only when no entry under the exact
    // name fits. An entry "DSC00002.JPG" is thus found for a photo "dsc00002.jpg" of equal size
    // and time. The result points into the caller's vector; null means no entry fits.
    const JournalEntry* entryFor(const Photo& photo) const
    {
        if (const auto found = named_.constFind(photo.fileName); found != named_.cend())
            for (const JournalEntry* entry : *found)
                if (isFor(*entry, photo))
                    return entry;
        if (const auto found = folded_.constFind(photo.fileName.toCaseFolded());
            found != folded_.cend())
            for (const JournalEntry* entry : *found)
                if (*entry->file == journalFile(photo))
                    return entry;
        return nullptr;
    }

private:
    QHash<QString, std::vector<const JournalEntry*>> named_;
    QHash<QString, std::vector<const JournalEntry*>> folded_; // with a file's size and time
};

std::optional<JournalEntry> parseEntry(const QJsonValue& value)
{
    // A value that is no object gives an empty one here, so the lookups below are harmless and the
    // isObject test can wait until the common check.
    const QJsonObject photo = value.toObject();
    const QJsonValue file = photo.value(fileKey);
    const QJsonValue comment = photo.value(commentKey);
    const QJsonValue included = photo.value(includedKey);
    if (!value.isObject() || !file.isString() || file.toString().isEmpty() || !comment.isString() ||
        !included.isBool())
        return std::nullopt;
    JournalEntry entry{file.toString(), comment.toString(), included.toBool(), std::nullopt};
    const QJsonValue size = photo.value(sizeKey);
    const QJsonValue modified = photo.value(modifiedKey);
    // Only when both are absent is this an entry by name alone, as in the first version. With just
    // one of them, the missing one fails its type check below and the entry is refused.
    if (size.isUndefined() && modified.isUndefined())
        return entry;
    // A size past what a file can have (a hand-edited 1e300) names no file,
    // and would not fit the number it is kept in.
    constexpr double largestSize = 9.0e18;
    if (!size.isDouble() || !(size.toDouble() >= 0 && size.toDouble() <= largestSize) ||
        !modified.isString())
        return std::nullopt;
    // The limit of 9.0e18 lies below the largest 64-bit signed number, about 9.22e18, so the cast
    // cannot overflow. A fraction is cut off.
    entry.file = JournalFile{static_cast<std::int64_t>(size.toDouble()), modified.toString()};
    return entry;
}

// One bad entry refuses the whole list. Skipping it instead would lose that photo's typing without
// a word at the next write. An empty array is valid and gives an empty list.
std::optional<std::vector<JournalEntry>> parseEntries(const QJsonValue& photos)
{
    if (!photos.isArray())
        return std::nullopt;
    std::vector<JournalEntry> entries;
    for (const QJsonValue& value : photos.toArray()) {
        auto entry = parseEntry(value);
        if (!entry)
            return std::nullopt;
        entries.push_back(std::move(*entry));
    }
    return entries;
}

QJsonArray entriesJson(const std::vector<JournalEntry>& entries)
{
    QJsonArray photos;
    for (const JournalEntry& entry : entries) {
        QJsonObject photo{
            {fileKey, entry.fileName}, {commentKey, entry.comment}, {includedKey, entry.included}};
        if (entry.file) {
            // A double holds whole numbers exactly up to 2^53, about 9.0e15, so sizes up to there
            // come back unchanged and still compare equal in isFor.
            photo.insert(sizeKey, static_cast<double>(entry.file->size));
            photo.insert(modifiedKey, entry.file->modified);
        }
        photos.append(photo);
    }
    return photos;
}

// Renames the journal at `path` to a free name beside it; that name, or
// empty when it cannot be renamed.
QString setAsideName(const QString& path)
{
    // Takes the first free number: with "unreadable-1" present, the journal becomes
    // "unreadable-2". A rename that fails ends the search at once, and so does finding all 1000
    // names in use; both give an empty name.
    for (int number = 1; number <= 1000; ++number) {
        const QString aside = QStringLiteral("%1.unreadable-%2").arg(path).arg(number);
        if (QFileInfo::exists(aside))
            continue;
        return QFile::rename(path, aside) ? aside : QString();
    }
    return {};
}

// The journal at `path` of the work folder `folder`, unless it cannot be
// read or is another folder's; `problem` then says why.
std::optional<ParsedJournal> readJournal(const QString& path, const QString& folder,
                                         QString& problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
        return std::nullopt;
    }
    std::optional<ParsedJournal> parsed = parseJournal(file.readAll(), problem);
    // The caller passes the folder name that goes with the path it read, which for a journal under
    // an earlier key is the earlier spelling. A mismatch counts as unreadable, so the file is set
    // aside and not taken for this folder's.
    if (parsed && parsed->folder != folder) {
        problem = QStringLiteral("it belongs to %1").arg(parsed->folder);
        return std::nullopt;
    }
    return parsed;
}

// The sets a journal holds once `entries` were typed for the photos it is
// open for: those first, then the others, as many as it keeps.
std::vector<JournalSet> setsToWrite(const QString& volume, const std::vector<JournalEntry>& entries,
                                    const std::vector<JournalSet>& otherSets)
{
    std::vector<JournalSet> sets;
    // No entries means no set for these photos, which is how forget drops theirs and keeps the
    // others. A current set and 20 others make 21, so the last of the others goes.
    if (!entries.empty())
        sets.push_back({volume, entries});
    for (const JournalSet& set : otherSets) {
        if (sets.size() == journalSetLimit)
            break;
        sets.push_back(set);
    }
    return sets;
}

} // namespace

JournalFile journalFile(const Photo& photo)
{
    // Parts are padded to a fixed width, as in "2004-05-16T09:01:00", because entries compare this
    // text and not a time value. Changing the format would part every stored entry from its photo.
    const platform::DateTimeParts parts = platform::fromOleDate(photo.modified);
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return {photo.size, QStringLiteral("%1-%2-%3T%4:%5:%6")
                            .arg(parts.year, 4, 10, QLatin1Char('0'))
                            .arg(two(parts.month), two(parts.day), two(parts.hour),
                                 two(parts.minute), two(parts.second))};
}

std::vector<JournalEntry> journalEntries(std::span<const Photo> photos)
{
    std::vector<JournalEntry> entries;
    for (const Photo& photo : photos)
        if (!isDefault(photo.comment, photo.included))
            entries.push_back({photo.fileName, photo.comment, photo.included, journalFile(photo)});
    return entries;
}

QByteArray journalText(const QString& folder, const std::vector<JournalSet>& sets)
{
    QJsonArray setsJson;
    for (const JournalSet& set : sets) {
        QJsonObject setJson{{photosKey, entriesJson(set.entries)}};
        if (!set.volume.isEmpty())
            setJson.insert(volumeKey, set.volume);
        setsJson.append(setJson);
    }
    const QJsonObject root{{formatKey, journalFormat},
                           {versionKey, journalVersion},
                           {folderKey, folder},
                           {setsKey, setsJson}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<ParsedJournal> parseJournal(const QByteArray& text, QString& problem)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        problem = QStringLiteral("no whole JSON text (%1 at byte %2)")
                      .arg(error.errorString())
                      .arg(error.offset);
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    if (!document.isObject() || root.value(formatKey).toString() != journalFormat) {
        problem = QStringLiteral("not a journal of this program");
        return std::nullopt;
    }
    const QJsonValue version = root.value(versionKey);
    // toInt gives 0 for a number that is not whole, so a version of 1.5 is refused here along with
    // 0 and negative ones.
    if (!version.isDouble() || version.toInt() < 1) {
        problem = QStringLiteral("no version number");
        return std::nullopt;
    }
    // Refused rather than read in part: a later format may hold what this code would drop when
    // writing back.
    if (version.toInt() > journalVersion) {
        problem = QStringLiteral("version %1, written by a later program").arg(version.toInt());
        return std::nullopt;
    }
    const QJsonValue folder = root.value(folderKey);
    if (!folder.isString()) {
        problem = QStringLiteral("no folder");
        return std::nullopt;
    }
    ParsedJournal parsed{folder.toString(), {}};
    const QString badPhoto = QStringLiteral("a photo without a file name, comment or choice, "
                                            "or with a size or time that is none");
    // The first version kept the photos of one set, by name alone.
    if (version.toInt() == 1) {
        auto entries = parseEntries(root.value(photosKey));
        if (!entries) {
            problem = root.value(photosKey).isArray() ? badPhoto : QStringLiteral("no photos");
            return std::nullopt;
        }
        // The single list becomes one set without a volume, which setOfPhotos does not rule out on
        // any card. The next write stores it in the current format.
        parsed.sets.push_back({QString(), std::move(*entries)});
        return parsed;
    }
    const QJsonValue sets = root.value(setsKey);
    if (!sets.isArray()) {
        problem = QStringLiteral("no sets of photos");
        return std::nullopt;
    }
    for (const QJsonValue& value : sets.toArray()) {
        const QJsonValue volume = value.toObject().value(volumeKey);
        auto entries = parseEntries(value.toObject().value(photosKey));
        if (!value.isObject() || !(volume.isUndefined() || volume.isString()) || !entries) {
            problem = badPhoto;
            return std::nullopt;
        }
        parsed.sets.push_back({volume.toString(), std::move(*entries)});
    }
    return parsed;
}

bool offersSomething(const std::vector<JournalEntry>& entries, std::span<const Photo> photos)
{
    return restorableCount(entries, photos) > 0;
}

int restorableCount(const std::vector<JournalEntry>& entries, std::span<const Photo> photos)
{
    const EntriesByName named(entries);
    return static_cast<int>(
        std::count_if(photos.begin(), photos.end(), [&named](const Photo& photo) {
            const JournalEntry* entry = named.entryFor(photo);
            return entry && !isDefault(entry->comment, entry->included);
        }));
}

// Unlike restorableCount, this also stores an entry that holds the default, as a journal edited by
// hand may, so such an entry is passed on to its photo too.
void restoreJournal(Album& album, const std::vector<JournalEntry>& entries)
{
    const EntriesByName named(entries);
    for (int index = 0; index < album.count(); ++index)
        if (const JournalEntry* entry = named.entryFor(album.at(index)))
            album.store(index, entry->comment, entry->included);
}

std::optional<std::size_t> setOfPhotos(const std::vector<JournalSet>& sets, const QString& volume,
                                       std::span<const Photo> photos)
{
    std::optional<std::size_t> best;
    int bestCount = 0;
    for (std::size_t index = 0; index < sets.size(); ++index) {
        const JournalSet& set = sets[index];
        // Another volume is another card, whatever its files are like.
        if (!volume.isEmpty() && !set.volume.isEmpty() && set.volume != volume)
            continue;
        const int count = restorableCount(set.entries, photos);
        // Strictly more is needed, so the earlier set wins a tie and a count of 0 never wins:
        // counts of 0, 3 and 3 choose index 1. The sets' order therefore matters.
        if (count > bestCount) {
            best = index;
            bestCount = count;
        }
    }
    return best;
}

QString defaultJournalFolder()
{
    // Without the test for empty, the path would become "/journals" at the root of the file
    // system.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/journals");
}

bool makeJournalFolder(const QString& folder)
{
    if (QFileInfo::exists(folder))
        return true;
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

QString canonicalFolder(const QString& folderPath)
{
    return platform::folderIdentity(folderPath);
}

// The 32 bytes of the hash give 64 hex digits. Claims build their lock and call names from the
// same key, so a change here would both orphan stored journals and keep differing programs from
// seeing each other's locks.
QString folderFileKey(const QString& folder)
{
    // A name of fixed length and harmless characters, whatever the folder's.
    const QByteArray key = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(key.toHex());
}

QString journalPath(const QString& journalFolder, const QString& folder)
{
    return journalFolder + QLatin1Char('/') + folderFileKey(folder) + QStringLiteral(".json");
}

Journal::Journal(QString journalFolder, JournalWriter::Done done)
    : journalFolder_(std::move(journalFolder)), writer_(std::move(done))
{}

std::vector<JournalEntry> Journal::open(const QString& folderPath, std::span<const Photo> photos)
{
    // Comes before the early return, so that a folder that cannot be identified leaves no journal
    // current and a later keep cannot write into the previous folder's.
    close();
    const QString folder = canonicalFolder(folderPath);
    if (folder.isEmpty() || journalFolder_.isEmpty())
        return {};
    volume_ = platform::volumeSerial(folderPath);
    // A write to this very journal may still be under way.
    writer_.waitUntilIdle();
    const QString path = journalPath(journalFolder_, folder);
    const std::optional<StoredJournal> stored = storedJournal(folderPath, folder, path);
    if (!stored) {
        start(folder, path);
        return {};
    }
    QString problem;
    std::optional<ParsedJournal> parsed = readJournal(stored->path, stored->folder, problem);
    if (!parsed) {
        // If the file could not be moved away, start is not called and path_ stays empty, which
        // keeps later writes off it.
        if (setAside(stored->path, problem))
            start(folder, path);
        return {};
    }
    start(folder, path);
    std::vector<JournalEntry> entries = takeSets(std::move(parsed->sets), photos);
    // Only a file under the current key counts as written. After reading an earlier one, written_
    // stays empty, so the next keep with any entries writes them to the new path even when nothing
    // was changed.
    if (stored->path == path)
        written_ = entries;
    return entries;
}

std::optional<Journal::StoredJournal>
Journal::storedJournal(const QString& folderPath, const QString& folder, const QString& path)
{
    // Earlier versions keyed a journal by Qt's canonical path, which on
    // Windows keeps the letter case and short names the folder was named in.
    // Such a journal is still the folder's until one under its own key is on
    // the disk.
    const QString earlierFolder = QFileInfo(folderPath).canonicalFilePath();
    const QString earlierPath =
        earlierFolder == folder ? QString() : journalPath(journalFolder_, earlierFolder);
    const bool hasEarlier = !earlierPath.isEmpty() && QFileInfo::exists(earlierPath);
    if (QFileInfo::exists(path)) {
        // Both files exist, so the one under the current key is in force and the earlier one is
        // handed to the writer for removal.
        if (hasEarlier)
            writer_.write({earlierPath, std::nullopt});
        return StoredJournal{path, folder};
    }
    if (!hasEarlier)
        return std::nullopt;
    earlierPath_ = earlierPath;
    return StoredJournal{earlierPath, earlierFolder};
}

bool Journal::setAside(const QString& path, const QString& problem)
{
    earlierPath_.clear();
    const QString aside = setAsideName(path);
    if (aside.isEmpty()) {
        // Nothing may write over it: no journal for this folder in this run.
        unreadablePath_ = path;
        reportJournalProblem(
            QStringLiteral("the journal %1 cannot be read (%2) nor set aside; none is kept")
                .arg(path, problem));
        return false;
    }
    unreadablePath_ = aside;
    reportJournalProblem(
        QStringLiteral("the journal %1 cannot be read (%2); it is kept as %3, a new one starts")
            .arg(path, problem, aside));
    return true;
}

void Journal::start(const QString& folder, const QString& path)
{
    // A path_ that is not empty is what marks a journal as current for keep and forget.
    folder_ = folder;
    path_ = path;
}

std::vector<JournalEntry> Journal::takeSets(std::vector<JournalSet> sets,
                                            std::span<const Photo> photos)
{
    const std::optional<std::size_t> ours = setOfPhotos(sets, volume_, photos);
    std::vector<JournalEntry> entries;
    for (std::size_t index = 0; index < sets.size(); ++index) {
        // With no fitting set, `ours` is empty and equals no index, so all sets go to otherSets_
        // and the result is empty. otherSets_ must be empty beforehand, which close sees to.
        if (index == ours)
            entries = std::move(sets[index].entries);
        else
            otherSets_.push_back(std::move(sets[index]));
    }
    return entries;
}

void Journal::close()
{
    folder_.clear();
    path_.clear();
    earlierPath_.clear();
    volume_.clear();
    otherSets_.clear();
    written_.clear();
    unreadablePath_.clear();
}

bool Journal::keep(std::span<const Photo> photos)
{
    if (path_.isEmpty())
        return false;
    std::vector<JournalEntry> entries = journalEntries(photos);
    // Entries read from a version 1 journal have no file, while those made from photos do, so they
    // differ and are written anew. Once every comment is deleted, the empty list still differs
    // from written_ and is written.
    if (entries == written_ && !writer_.failed(path_))
        return false;
    writer_.write({path_, journalText(folder_, setsToWrite(volume_, entries, otherSets_))});
    // Noted when handed over, before the write is done; the writer's failed() above makes up for a
    // write that did not succeed.
    written_ = std::move(entries);
    return true;
}

void Journal::forget()
{
    if (path_.isEmpty())
        return;
    // The typing for other photos that had the folder's path stays.
    if (otherSets_.empty())
        writer_.write({path_, std::nullopt});
    else
        writer_.write({path_, journalText(folder_, setsToWrite(volume_, {}, otherSets_))});
    // The exchange empties earlierPath_, so a second forget does not ask for the same removal
    // again.
    if (!earlierPath_.isEmpty())
        writer_.write({std::exchange(earlierPath_, QString()), std::nullopt});
    // Lets the same comments be written again by a later keep, while a keep without any finds
    // nothing new and does not bring the file back.
    written_.clear();
}

void Journal::flush()
{
    writer_.waitUntilIdle();
}

} // namespace album
