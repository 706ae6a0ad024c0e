#include "journal.h"

#include "platform/folder_identity.h"

#include <QCryptographicHash>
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

const QString formatKey = QStringLiteral("format");
const QString versionKey = QStringLiteral("version");
const QString folderKey = QStringLiteral("folder");
const QString photosKey = QStringLiteral("photos");
const QString fileKey = QStringLiteral("file");
const QString commentKey = QStringLiteral("comment");
const QString includedKey = QStringLiteral("included");

bool isDefault(const QString& comment, bool included)
{
    return comment.isEmpty() && included;
}

// The first entry of each name: a journal edited by hand may repeat one.
QHash<QString, const JournalEntry*> byName(const std::vector<JournalEntry>& entries)
{
    QHash<QString, const JournalEntry*> named;
    for (const JournalEntry& entry : entries)
        if (!named.contains(entry.fileName))
            named.insert(entry.fileName, &entry);
    return named;
}

std::optional<JournalEntry> parseEntry(const QJsonValue& value)
{
    const QJsonObject photo = value.toObject();
    const QJsonValue file = photo.value(fileKey);
    const QJsonValue comment = photo.value(commentKey);
    const QJsonValue included = photo.value(includedKey);
    if (!value.isObject() || !file.isString() || file.toString().isEmpty() || !comment.isString() ||
        !included.isBool())
        return std::nullopt;
    return JournalEntry{file.toString(), comment.toString(), included.toBool()};
}

// Renames the journal at `path` to a free name beside it; that name, or
// empty when it cannot be renamed.
QString setAside(const QString& path)
{
    for (int number = 1; number <= 1000; ++number) {
        const QString aside = QStringLiteral("%1.unreadable-%2").arg(path).arg(number);
        if (QFileInfo::exists(aside))
            continue;
        return QFile::rename(path, aside) ? aside : QString();
    }
    return {};
}

} // namespace

std::vector<JournalEntry> journalEntries(std::span<const Photo> photos)
{
    std::vector<JournalEntry> entries;
    for (const Photo& photo : photos)
        if (!isDefault(photo.comment, photo.included))
            entries.push_back({photo.fileName, photo.comment, photo.included});
    return entries;
}

QByteArray journalText(const QString& folder, const std::vector<JournalEntry>& entries)
{
    QJsonArray photos;
    for (const JournalEntry& entry : entries)
        photos.append(QJsonObject{
            {fileKey, entry.fileName}, {commentKey, entry.comment}, {includedKey, entry.included}});
    const QJsonObject root{{formatKey, journalFormat},
                           {versionKey, journalVersion},
                           {folderKey, folder},
                           {photosKey, photos}};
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
    if (!version.isDouble() || version.toInt() < 1) {
        problem = QStringLiteral("no version number");
        return std::nullopt;
    }
    if (version.toInt() > journalVersion) {
        problem = QStringLiteral("version %1, written by a later program").arg(version.toInt());
        return std::nullopt;
    }
    ParsedJournal parsed;
    const QJsonValue folder = root.value(folderKey);
    const QJsonValue photos = root.value(photosKey);
    if (!folder.isString() || !photos.isArray()) {
        problem = QStringLiteral("no folder or no photos");
        return std::nullopt;
    }
    parsed.folder = folder.toString();
    for (const QJsonValue& value : photos.toArray()) {
        auto entry = parseEntry(value);
        if (!entry) {
            problem = QStringLiteral("a photo without a file name, comment or choice");
            return std::nullopt;
        }
        parsed.entries.push_back(std::move(*entry));
    }
    return parsed;
}

bool offersSomething(const std::vector<JournalEntry>& entries, std::span<const Photo> photos)
{
    return restorableCount(entries, photos) > 0;
}

int restorableCount(const std::vector<JournalEntry>& entries, std::span<const Photo> photos)
{
    const auto named = byName(entries);
    return static_cast<int>(
        std::count_if(photos.begin(), photos.end(), [&named](const Photo& photo) {
            const JournalEntry* entry = named.value(photo.fileName);
            return entry && !isDefault(entry->comment, entry->included);
        }));
}

void restoreJournal(Album& album, const std::vector<JournalEntry>& entries)
{
    const auto named = byName(entries);
    for (int index = 0; index < album.count(); ++index)
        if (const JournalEntry* entry = named.value(album.at(index).fileName))
            album.store(index, entry->comment, entry->included);
}

QString defaultJournalFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/journals");
}

QString canonicalFolder(const QString& folderPath)
{
    return platform::folderIdentity(folderPath);
}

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

std::vector<JournalEntry> Journal::open(const QString& folderPath)
{
    close();
    const QString folder = canonicalFolder(folderPath);
    if (folder.isEmpty() || journalFolder_.isEmpty())
        return {};
    // A write to this very journal may still be under way.
    writer_.waitUntilIdle();
    const QString path = journalPath(journalFolder_, folder);
    // Earlier versions keyed a journal by Qt's canonical path, which on
    // Windows keeps the letter case and short names the folder was named in.
    // Such a journal is still the folder's until one under its own key is on
    // the disk.
    const QString earlierFolder = QFileInfo(folderPath).canonicalFilePath();
    const QString earlierPath =
        earlierFolder == folder ? QString() : journalPath(journalFolder_, earlierFolder);
    const bool hasEarlier = !earlierPath.isEmpty() && QFileInfo::exists(earlierPath);
    QString readPath = path;
    QString readFolder = folder;
    if (QFileInfo::exists(path)) {
        if (hasEarlier)
            writer_.write({earlierPath, std::nullopt});
    } else if (hasEarlier) {
        readPath = earlierPath;
        readFolder = earlierFolder;
        earlierPath_ = earlierPath;
    } else {
        folder_ = folder;
        path_ = path;
        return {};
    }

    QString problem;
    std::optional<ParsedJournal> parsed;
    QFile file(readPath);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        parsed = parseJournal(file.readAll(), problem);
        if (parsed && parsed->folder != readFolder) {
            problem = QStringLiteral("it belongs to %1").arg(parsed->folder);
            parsed.reset();
        }
    }
    file.close();
    if (parsed) {
        folder_ = folder;
        path_ = path;
        if (readPath == path)
            written_ = parsed->entries;
        return std::move(parsed->entries);
    }

    earlierPath_.clear();
    const QString aside = setAside(readPath);
    if (aside.isEmpty()) {
        // Nothing may write over it: no journal for this folder in this run.
        reportJournalProblem(
            QStringLiteral("the journal %1 cannot be read (%2) nor set aside; none is kept")
                .arg(readPath, problem));
        return {};
    }
    reportJournalProblem(
        QStringLiteral("the journal %1 cannot be read (%2); it is kept as %3, a new one starts")
            .arg(readPath, problem, aside));
    folder_ = folder;
    path_ = path;
    return {};
}

void Journal::close()
{
    folder_.clear();
    path_.clear();
    earlierPath_.clear();
    written_.clear();
}

bool Journal::keep(std::span<const Photo> photos)
{
    if (path_.isEmpty())
        return false;
    std::vector<JournalEntry> entries = journalEntries(photos);
    if (entries == written_ && !writer_.failed(path_))
        return false;
    writer_.write({path_, journalText(folder_, entries)});
    written_ = std::move(entries);
    return true;
}

void Journal::forget()
{
    if (path_.isEmpty())
        return;
    writer_.write({path_, std::nullopt});
    if (!earlierPath_.isEmpty())
        writer_.write({std::exchange(earlierPath_, QString()), std::nullopt});
    written_.clear();
}

void Journal::flush()
{
    writer_.waitUntilIdle();
}

} // namespace album
