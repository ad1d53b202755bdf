// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/KeptEntries.h"

#include "os/AtomicFile.h"
#include "os/Files.h"
#include "xlsx/CellText.h"
#include "xlsx/Sheet.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <optional>

namespace store {

namespace {

constexpr int kFormat = 1;
// Far more than the entries of years of failed saves, far less than would take a while to read.
constexpr qint64 kMaxFileBytes = qint64(4) << 20;
// The mark of an entry that went into a workbook whose save may have been cut short.
constexpr char kSaving[] = "saving";
constexpr int kStaleLockMs = 30000;

Outcome failure(Outcome::Kind kind, Reason reason, const QString& path, const QString& detail) {
    return {kind, reason, path, {}, detail};
}

Reason writeReason(int error) {
    if (const Reason reason = mediumErrorReason(error); reason != Reason::None)
        return reason;
    switch (error) {
    case EACCES:
    case EPERM:
        return Reason::NoWritePermission;
    default:
        return Reason::CannotWrite;
    }
}

std::optional<Corner> cornerNamed(const QString& key) {
    for (const Corner c : kAllCorners)
        if (key == QLatin1String(cornerKey(c)))
            return c;
    return std::nullopt;
}

// What a file of kept entries holds, or why it cannot be read. Entries that are not whole
// (edited by hand, written by a newer version) are held apart in `invalid`, so that the others
// go on being saved while those are set aside for someone to look at.
} // namespace

struct KeptEntries::Contents {
    QString workbook;
    std::vector<KeptEntries::Entry> entries;
    QJsonArray invalid;
};

namespace {

using Contents = KeptEntries::Contents;

std::optional<KeptEntries::Entry> entryOf(const QJsonObject& o, const QString& path) {
    const std::optional<Corner> corner = cornerNamed(o.value(QLatin1String("corner")).toString());
    const QJsonValue score = o.value(QLatin1String("score"));
    const double number = score.toDouble();
    const QString id = o.value(QLatin1String("id")).toString();
    const QJsonValue state = o.value(QLatin1String("state"));
    if (!corner || !score.isDouble() || !(number >= -32768 && number <= 32767) ||
        number != std::floor(number) || id.isEmpty() ||
        !o.value(QLatin1String("name")).isString() ||
        !o.value(QLatin1String("comment")).isString() ||
        !(state.isUndefined() || state.toString() == QLatin1String(kSaving)))
        return std::nullopt;
    return KeptEntries::Entry{*corner,
                              {unescapeCellText(o.value(QLatin1String("name")).toString()),
                               qint16(number),
                               unescapeCellText(o.value(QLatin1String("comment")).toString())},
                              id,
                              path,
                              !state.isUndefined()};
}

// Reads `path` into `contents`; a missing file holds nothing. Something other than a regular
// file, or a file far larger than any number of kept entries makes, is refused at once rather
// than read: a pipe or a link to a device would hold the game up for good.
Outcome readContents(const QString& path, Contents* contents) {
    *contents = {};
    bool missing = false;
    QByteArray bytes;
    os::SystemError error;
    if (!os::readFile(
            path, kMaxFileBytes, &missing,
            [&](const char* data, qsizetype size) { bytes.append(data, size); }, &error)) {
        return failure(Outcome::Kind::ReadFailed, readFailureReason(error.call, error.error), path,
                       error.text());
    }
    if (missing)
        return {};

    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    const QJsonObject top = doc.object();
    if (parseError.error != QJsonParseError::NoError)
        return failure(Outcome::Kind::ReadFailed, Reason::Damaged, path, parseError.errorString());
    if (!doc.isObject() || top.value(QLatin1String("format")).toInt() != kFormat ||
        !top.value(QLatin1String("entries")).isArray())
        return failure(Outcome::Kind::ReadFailed, Reason::Damaged, path,
                       QStringLiteral("not a file of kept entries"));
    contents->workbook = top.value(QLatin1String("workbook")).toString();
    for (const QJsonValue& value : top.value(QLatin1String("entries")).toArray()) {
        if (const std::optional<KeptEntries::Entry> entry = entryOf(value.toObject(), path))
            contents->entries.push_back(*entry);
        else
            contents->invalid.append(value);
    }
    return {};
}

// Names and comments go in the escaped form the worksheet uses, so that any text the player
// typed, unpaired surrogates included, comes back unchanged.
QByteArray serialise(const Contents& contents) {
    QJsonArray entries;
    for (const KeptEntries::Entry& e : contents.entries) {
        QJsonObject entry{
            {QStringLiteral("id"), e.id},
            {QStringLiteral("corner"), QLatin1String(cornerKey(e.corner))},
            {QStringLiteral("name"), escapeCellText(e.place.name)},
            {QStringLiteral("score"), e.place.score},
            {QStringLiteral("comment"), escapeCellText(e.place.comment)},
        };
        if (e.saving)
            entry.insert(QStringLiteral("state"), QLatin1String(kSaving));
        entries.append(entry);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("format"), kFormat},
                                     {QStringLiteral("workbook"), contents.workbook},
                                     {QStringLiteral("entries"), entries}})
        .toJson(QJsonDocument::Indented);
}

QString besideWithStamp(const QString& path, const QString& what) {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss"));
    for (int n = 0; n < 100; ++n) {
        const QString aside = path + what + stamp + (n ? QStringLiteral("-%1").arg(n) : QString());
        if (!QFileInfo::exists(aside))
            return aside;
    }
    return {};
}

// Writes the entries that could not be read into a file of their own beside `path`.
Outcome setAside(const QString& path, const QJsonArray& invalid) {
    const QString aside = besideWithStamp(path, QStringLiteral(".damaged-"));
    AtomicFile file(aside);
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("format"), kFormat},
                                                       {QStringLiteral("entries"), invalid}})
                                 .toJson(QJsonDocument::Indented);
    if (aside.isEmpty() || !file.write(bytes, std::nullopt) || !file.commit())
        return failure(Outcome::Kind::WriteFailed, writeReason(file.error()), path,
                       QStringLiteral("cannot set aside the entries that cannot be read"));
    return {};
}

// Replaces the file with `contents` all at once, or removes it when nothing is left. Entries
// that could not be read go to a file of their own first, never lost.
Outcome writeContents(const QString& path, const Contents& contents) {
    if (!contents.invalid.isEmpty())
        if (Outcome aside = setAside(path, contents.invalid); !aside.ok())
            return aside;
    const QFileInfo info(path);
    if (contents.entries.empty()) {
        if (QFile::remove(path) || !info.exists())
            return {};
        return failure(Outcome::Kind::WriteFailed, Reason::CannotWrite, path,
                       QStringLiteral("cannot remove the emptied file"));
    }
    // The rename must replace the file itself, not a link to it.
    const QString real = info.exists() ? info.canonicalFilePath() : path;
    AtomicFile file(real);
    if (!file.write(serialise(contents), std::nullopt) || !file.commit())
        return failure(Outcome::Kind::WriteFailed, writeReason(file.error()), path,
                       file.errorText());
    return {};
}

// Holds the lock file beside a file of kept entries while it is read and rewritten.
class KeptLock {
  public:
    explicit KeptLock(const QString& file) : lock_(file + QStringLiteral(".lock")) {
        lock_.setStaleLockTime(kStaleLockMs);
    }
    Outcome take(const QString& file) {
        if (!QDir().mkpath(QFileInfo(file).absolutePath()))
            return failure(Outcome::Kind::WriteFailed, Reason::CannotCreateFolder, file,
                           QStringLiteral("cannot create the folder"));
        if (lock_.tryLock(KeptEntries::kLockWaitMs))
            return {};
        switch (lock_.error()) {
        case QLockFile::LockFailedError:
            return failure(Outcome::Kind::LockBusy, Reason::LockBusyHere, file,
                           QStringLiteral("another copy of the game holds the lock"));
        case QLockFile::PermissionError:
            return failure(Outcome::Kind::WriteFailed, Reason::NoWritePermission, file,
                           QStringLiteral("cannot create the lock file"));
        default:
            return failure(Outcome::Kind::WriteFailed, Reason::LockCannotCreate, file,
                           QStringLiteral("cannot create the lock file"));
        }
    }

  private:
    QLockFile lock_;
};

} // namespace

QString resolvedWorkbookPath(const QString& path) {
    const QFileInfo info(path);
    if (const QString real = info.canonicalFilePath(); !real.isEmpty())
        return real;
    if (const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        !folder.isEmpty())
        return QDir(folder).filePath(info.fileName());
    return QDir::cleanPath(info.absoluteFilePath());
}

KeptEntries::KeptEntries(QString folder, QString workbook)
    : folder_(std::move(folder)), workbook_(std::move(workbook)) {}

QString KeptEntries::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString KeptEntries::fileFor(const QString& resolvedWorkbook) const {
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(resolvedWorkbook), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QDir(folder_).filePath(QStringLiteral("kept-") + QString::fromLatin1(hash) +
                                  QStringLiteral(".json"));
}

QString KeptEntries::filePath() const {
    return fileFor(resolvedWorkbookPath(workbook_));
}

Outcome KeptEntries::keep(Corner corner, const Place& entry) {
    const QString path = filePath();
    if (folder_.isEmpty()) // no data folder known (no home folder): not the current one
        return failure(Outcome::Kind::WriteFailed, Reason::CannotCreateFolder, path,
                       QStringLiteral("no data folder"));
    KeptLock lock(path);
    if (Outcome taken = lock.take(path); !taken.ok())
        return taken;
    Contents contents;
    if (const Outcome read = readContents(path, &contents); !read.ok()) {
        if (read.reason != Reason::Damaged || moveAside(path).isEmpty())
            return read;
        contents = {};
    }
    contents.workbook = resolvedWorkbookPath(workbook_);
    contents.entries.push_back(
        {corner,
         {truncateCellText(entry.name), entry.score, truncateCellText(entry.comment)},
         QUuid::createUuid().toString(QUuid::WithoutBraces),
         path});
    return writeContents(path, contents);
}

Outcome KeptEntries::load() {
    loaded_.clear();
    if (folder_.isEmpty())
        return {};
    QStringList files{filePath()};
    if (const QString named = fileFor(QDir::cleanPath(QFileInfo(workbook_).absoluteFilePath()));
        named != files[0])
        files << named;
    Outcome first;
    for (const QString& path : files) {
        Contents contents;
        Outcome read = readContents(path, &contents);
        if (read.ok() && !contents.invalid.isEmpty())
            read = setAsideInvalid(path, &contents);
        if (!read.ok() && first.ok())
            first = read;
        loaded_.insert(loaded_.end(), contents.entries.begin(), contents.entries.end());
    }
    return first;
}

Outcome KeptEntries::markSaving() {
    return rewriteLoaded([](Contents& contents, const QSet<QString>& ids) {
        for (Entry& e : contents.entries)
            e.saving = e.saving || ids.contains(e.id);
    });
}

void KeptEntries::mergeInto(Sheet& sheet) const {
    for (const Corner corner : kAllCorners) {
        Places places = readPlaces(sheet, corner);
        bool any = false;
        for (const Entry& e : loaded_) {
            if (e.corner != corner)
                continue;
            any = true;
            // An entry of a save cut short before it was forgotten is in the workbook if the
            // save went through; every other entry goes in, equal to one there or not.
            if (!(e.saving && holds(places, e.place)))
                placeEntry(places, e.place);
        }
        if (any)
            writePlaces(sheet, corner, places);
    }
}

Outcome KeptEntries::forget() {
    const Outcome done = rewriteLoaded([](Contents& contents, const QSet<QString>& ids) {
        std::erase_if(contents.entries, [&](const Entry& e) { return ids.contains(e.id); });
    });
    if (done.ok())
        loaded_.clear();
    return done;
}

Outcome KeptEntries::rewriteLoaded(
    const std::function<void(Contents&, const QSet<QString>&)>& change) const {
    QStringList sources;
    QSet<QString> ids;
    for (const Entry& e : loaded_) {
        if (!sources.contains(e.source))
            sources << e.source;
        ids.insert(e.id);
    }
    Outcome first;
    for (const QString& path : sources) {
        KeptLock lock(path);
        Outcome done = lock.take(path);
        Contents contents;
        if (done.ok())
            done = readContents(path, &contents);
        if (done.ok()) {
            change(contents, ids);
            done = writeContents(path, contents);
        }
        if (!done.ok() && first.ok())
            first = done;
    }
    return first;
}

Outcome KeptEntries::setAsideInvalid(const QString& path, Contents* contents) {
    KeptLock lock(path);
    Outcome done = lock.take(path);
    if (done.ok())
        done = readContents(path, contents);
    if (done.ok() && !contents->invalid.isEmpty())
        done = writeContents(path, *contents);
    contents->invalid = {};
    return done;
}

QString KeptEntries::moveAside(const QString& path) {
    const QString aside = besideWithStamp(path, QStringLiteral(".damaged-"));
    return !aside.isEmpty() && QFile::rename(path, aside) ? aside : QString();
}

} // namespace store
