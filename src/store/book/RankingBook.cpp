// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/RankingBook.h"
#include "os/System.h"

#include "book/KeptEntries.h"
#include "book/ShareRecord.h"
#include "os/AtomicFile.h"
#include "os/Files.h"
#include "os/OwnerFiles.h"
#include "xlsx/Xlsx.h"
#include "zip/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace store {

namespace {

constexpr int kAttemptsAgainstOutsideChanges = 3;
constexpr int kReadAttempts = 5;
constexpr int kFirstRereadPauseMs = 100; // doubling: 100, 200, 400, 800 ms

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

Outcome failure(Outcome::Kind kind, const QString& path, Reason reason, const QString& detail,
                const QString& argument = {}) {
    return {kind, reason, path, argument, detail};
}

Outcome readFailed(const QString& path, Reason reason, const QString& detail) {
    return failure(Outcome::Kind::ReadFailed, path, reason, detail);
}

Outcome writeFailed(const QString& path, Reason reason, const QString& detail,
                    const QString& argument = {}) {
    return failure(Outcome::Kind::WriteFailed, path, reason, detail, argument);
}

Outcome fromXlsxError(const QString& path, const XlsxError& error) {
    switch (error.kind) {
    case XlsxError::Kind::Damaged:
        return readFailed(path, Reason::Damaged, error.detail);
    case XlsxError::Kind::TooLarge:
        return readFailed(path, Reason::TooComplex, error.detail);
    case XlsxError::Kind::NoWorksheet:
        return readFailed(path, Reason::NoWorksheet, error.detail);
    case XlsxError::Kind::Unsupported:
        return readFailed(path, Reason::Unsupported, error.detail);
    case XlsxError::Kind::AmbiguousParts:
        return readFailed(path, Reason::AmbiguousParts, error.detail);
    case XlsxError::Kind::Refused:
        break;
    }
    return writeFailed(path, Reason::SharedFormula, error.detail);
}

Reason saveErrorReason(const AtomicFile& file) {
    if (const Reason reason = mediumErrorReason(file.error()); reason != Reason::None)
        return reason;
    switch (file.error()) {
    case ENAMETOOLONG:
        return Reason::NameTooLong;
    case EACCES:
    case EPERM:
        if (file.failedStep() == AtomicFile::Step::KeepGroup)
            return Reason::CannotKeepGroup;
        return Reason::NoWritePermission;
    default:
        return Reason::CannotWrite;
    }
}

Outcome saveFailed(const QString& path, const QString& real, const AtomicFile& file) {
    if (file.failedStep() == AtomicFile::Step::Rename &&
        (file.error() == EPERM || file.error() == EACCES))
        if (const QString owner = os::stickyFolderOwner(real); !owner.isEmpty())
            return writeFailed(path, Reason::StickyFolder, file.errorText(), owner);
    const Reason reason = saveErrorReason(file);
    return writeFailed(path, reason, file.errorText(),
                       reason == Reason::CannotKeepGroup ? file.groupName() : QString());
}

using os::resolve;
using os::Resolved;

Outcome danglingLink(const QString& path) {
    return readFailed(path, Reason::DanglingLink, QStringLiteral("dangling symbolic link"));
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The status of the workbook about to be replaced, whose group and permission bits the new
// file takes, or why it must not be replaced.
bool statusToReplace(const QString& path, const QString& real, struct stat* status,
                     Outcome* failed) {
    if (int error = 0; !os::statusOf(real, status, &error)) {
        *failed = error == ENOENT
                      ? writeFailed(path, Reason::RemovedWhileEditing,
                                    QStringLiteral("the workbook disappeared while it was edited"))
                      : readFailed(path, Reason::CannotStat,
                                   QStringLiteral("stat: ") + systemError(error));
        return false;
    }
    // A new file renamed into place takes one name only: the other names would go on showing
    // the old contents, and the rankings would split into separate files.
    if (status->st_nlink > 1) {
        *failed =
            writeFailed(path, Reason::HardLinks,
                        QStringLiteral("the workbook has %1 hard links").arg(status->st_nlink));
        return false;
    }
    return true;
}

// Whether the system can reach `path` at all: no name in it longer than a folder entry may be,
// and the whole shorter than the longest path the system takes.
bool reachable(const QString& path, Outcome* failed, Outcome::Kind kind) {
    const QByteArray whole = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    bool fits = whole.size() < PATH_MAX;
    for (const QByteArray& part : whole.split('/'))
        fits = fits && part.size() <= NAME_MAX;
    if (!fits)
        *failed = failure(kind, path, Reason::NameTooLong, systemError(ENAMETOOLONG));
    return fits;
}

// Reads a file for the transaction (os::readFile), with a heartbeat of the lock at every piece
// when one is held, and says what a failure means to the player.
bool readFile(const QString& path, const QString& real, bool* missing, const os::ReadPiece& take,
              Lock* lock, Outcome* failed) {
    os::SystemError error;
    const bool read = os::readFile(
        real, zip::kMaxArchiveBytes, missing,
        [&](const char* data, qsizetype size) {
            if (lock)
                lock->beat();
            take(data, size);
        },
        &error);
    if (read)
        return true;
    *failed = readFailed(path, readFailureReason(error.call, error.error), error.text());
    return false;
}

// The whole file (see readFile).
bool readWhole(const QString& path, const QString& real, bool* missing, QByteArray* bytes,
               Lock* lock, Outcome* failed) {
    bytes->clear();
    // Room for the size the file has now, so that the bytes are not moved while they grow.
    struct stat st {};
    if (int error = 0; os::statusOf(real, &st, &error) && S_ISREG(st.st_mode))
        bytes->reserve(qsizetype(std::min<qint64>(st.st_size, zip::kMaxArchiveBytes)) + 1);
    const bool read = readFile(
        path, real, missing, [&](const char* data, qsizetype size) { bytes->append(data, size); },
        lock, failed);
    if (!read)
        bytes->clear();
    return read;
}

// Whether the file still holds `bytes` (or is still missing), compared as it is read.
bool stillTheSame(const QString& path, const QString& real, bool wasMissing,
                  const QByteArray& bytes, Lock& lock, bool* same, Outcome* failed) {
    bool missing = false;
    qsizetype at = 0;
    bool equal = true;
    if (!readFile(
            path, real, &missing,
            [&](const char* data, qsizetype size) {
                equal = equal && at + size <= bytes.size() &&
                        std::memcmp(bytes.constData() + at, data, size_t(size)) == 0;
                at += size;
            },
            &lock, failed))
        return false;
    *same = missing == wasMissing && equal && at == bytes.size();
    return true;
}

// The temporary file of an AtomicFile as the place a new archive is written, keeping the lock
// fresh as libzip writes and reads back. Writing stops once the lock is found lost.
class TemporaryFileSink : public zip::Sink {
  public:
    TemporaryFileSink(AtomicFile::Positioned& file, Lock& lock) : file_(file), lock_(lock) {}
    bool writeAt(qint64 offset, const char* data, qint64 size) override {
        return lock_.beat() && file_.writeAt(offset, data, size);
    }
    qint64 readAt(qint64 offset, char* data, qint64 size) override {
        return lock_.beat() ? file_.readAt(offset, data, size) : -1;
    }
    bool truncate(qint64 size) override { return file_.truncate(size); }

  private:
    AtomicFile::Positioned& file_;
    Lock& lock_;
};

// Reads and parses the workbook. A share may hand out a file part way through its
// replacement, or cut short at a size it cached: what does not parse is read again after a
// short pause, and called damaged only when the same bytes fail twice.
bool loadWorkbook(const QString& path, const QString& real, LockTime& time, Lock* lock,
                  bool* missing, QByteArray* bytes, Workbook* workbook, Outcome* failed) {
    QByteArray failedBefore;
    XlsxError error;
    bool sameBytesFailedTwice = false;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        if (attempt > 0)
            time.waitMs(kFirstRereadPauseMs << (attempt - 1));
        if (!readWhole(path, real, missing, bytes, lock, failed))
            return false;
        *workbook = Workbook();
        if (workbook->load(*missing ? Workbook::freshArchive() : *bytes, &error))
            return true;
        sameBytesFailedTwice = attempt > 0 && *bytes == failedBefore;
        if (error.kind != XlsxError::Kind::Damaged || sameBytesFailedTwice)
            break;
        failedBefore = *bytes;
    }
    if (error.kind == XlsxError::Kind::Damaged && !sameBytesFailedTwice) {
        *failed =
            readFailed(path, Reason::KeptChanging,
                       QStringLiteral("the file read differently each time: ") + error.detail);
        return false;
    }
    *failed = fromXlsxError(path, error);
    return false;
}

// Whether `folder` is the one the game keeps its own files in (`data`), which alone it creates
// when missing: any other folder named for the workbook is a share or a teacher's choice that
// must already be there.
bool isOwnDataFolder(const QString& folder, const QString& data) {
    return !data.isEmpty() && QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) ==
                                  QDir::cleanPath(QFileInfo(data).absoluteFilePath());
}

Outcome unreachable(const QString& path, const QString& detail) {
    return writeFailed(path, Reason::ShareUnreachable, detail);
}

// Resolves the path within its folder, which must be there, unless it is the game's own data
// folder `data` (made if missing).
bool prepareFolder(const QString& path, const QString& data, Resolved* target, Outcome* failed) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(path).isSymLink() && !os::isFolder(folder)) {
        if (!isOwnDataFolder(folder, data)) {
            *failed = unreachable(path, QStringLiteral("the folder is missing: ") + folder);
            return false;
        }
        if (!os::makeFolders(folder)) {
            *failed = writeFailed(path, Reason::CannotCreateFolder,
                                  QStringLiteral("cannot create ") + folder);
            return false;
        }
    }
    *target = resolve(path);
    if (target->danglingLink) {
        *failed = danglingLink(path);
        return false;
    }
    return true;
}

// Whether a workbook found missing may be made anew: not on the empty mount point a dropped
// share leaves behind.
bool mayCreate(const QString& path, const ShareRecord& record, Outcome* failed) {
    if (record.mayCreate())
        return true;
    *failed = unreachable(path, QStringLiteral("the workbook was last seen on another file "
                                               "system than its folder stands on now"));
    return false;
}

// What stands where the lock file belongs if it is something no lock can ever be: a lock file
// is always a plain file, and anything else there would look busy forever. Reason::None
// otherwise.
Reason notALockFile(const QString& lockPath) {
    switch (os::kindAt(lockPath)) {
    case os::Kind::Folder:
        return Reason::LockIsFolder;
    case os::Kind::Link:
        return Reason::LockIsLink;
    case os::Kind::Other:
        return Reason::LockIsOther;
    case os::Kind::Nothing:
    case os::Kind::File:
        break;
    }
    return Reason::None;
}

// Why the lock file cannot be created, from the errno of its creation.
Reason lockCreationReason(int error, const QString& lockPath, QString* argument) {
    if (const Reason reason = mediumErrorReason(error); reason != Reason::None)
        return reason;
    switch (error) {
    case ENAMETOOLONG:
        return Reason::NameTooLong;
    case EACCES:
    case EPERM:
        if ((*argument = os::groupKeepingOut(QFileInfo(lockPath).absolutePath())).isEmpty())
            return Reason::LockFolderForbidden;
        return Reason::NotInGroup;
    case ENOENT:
        if (!os::isFolder(QFileInfo(lockPath).absolutePath()))
            return Reason::LockFolderMissing;
        [[fallthrough]]; // the folder is there, yet takes no new files
    case EOPNOTSUPP:
        return Reason::SpecialFolder;
    case EINTR:
    case EAGAIN:
    case ESTALE:
        return Reason::LockTryAgain;
    default:
        return Reason::LockCannotCreate;
    }
}

Outcome lockBusy(const QString& path, const Lock& lock) {
    const Reason reason = lock.holderEmpty()  ? Reason::LockStarting
                          : lock.holderHere() ? Reason::LockBusyHere
                                              : Reason::LockBusyElsewhere;
    return failure(
        Outcome::Kind::LockBusy, path, reason,
        QStringLiteral("lock file held by %1 on %2").arg(lock.holderUser(), lock.holderHost()));
}

// This copy's lock was taken over while it worked (it stalled longer than the others wait):
// nothing of it was saved.
Outcome lockTakenOver(const QString& path, const Lock& lock) {
    return failure(Outcome::Kind::LockBusy, path, Reason::LockTakenOver,
                   QStringLiteral("the lock was taken over by %1 on %2")
                       .arg(lock.holderUser(), lock.holderHost()));
}

// Takes the lock beside the real workbook file, or says why not.
bool takeLock(const QString& path, Lock& lock, int lockWaitMs, LockWatch& watch, Outcome* failed) {
    if (const Reason blocked = notALockFile(lock.path()); blocked != Reason::None) {
        *failed = writeFailed(path, blocked, QStringLiteral("the lock file is not a plain file"),
                              shownPath(lock.path()));
        return false;
    }
    switch (lock.acquire(lockWaitMs, watch)) {
    case Lock::Result::Held:
        return true;
    case Lock::Result::Busy:
        *failed = lockBusy(path, lock);
        return false;
    case Lock::Result::Failed:
        break;
    }
    if (lock.cannotTakeOver()) {
        *failed = writeFailed(path, Reason::LockNotOverwritable,
                              QStringLiteral("cannot rewrite the lock file of %1: %2")
                                  .arg(lock.holderUser(), systemError(lock.error())),
                              lock.holderUser());
        return false;
    }
    QString argument;
    const Reason reason = lockCreationReason(lock.error(), lock.path(), &argument);
    *failed = writeFailed(
        path, reason, QStringLiteral("cannot create the lock file: ") + systemError(lock.error()),
        argument);
    return false;
}

// A spreadsheet application with the workbook open would overwrite the new entries when it
// saves: the player waits as for a busy lock.
bool openInSpreadsheet(const QString& path, const QString& real, Outcome* failed) {
    const SpreadsheetOwner owner = spreadsheetOwnerOf(real);
    if (!owner.open)
        return false;
    *failed = failure(Outcome::Kind::LockBusy, path, Reason::OpenInSpreadsheet,
                      QStringLiteral("owner file ") + owner.ownerFile, owner.who());
    return true;
}

// Whether the workbook may be replaced: saving goes through the folder, which would get around
// a read-only flag.
bool writable(const QString& path, const QString& real, Outcome* failed) {
    int error = 0;
    if (os::mayWrite(real, &error))
        return true;
    *failed = error == EROFS ? writeFailed(path, Reason::ReadOnlyDrive, systemError(EROFS))
                             : writeFailed(path, Reason::FileReadOnly,
                                           QStringLiteral("the file is not writable"));
    return false;
}

// Renames the new workbook into place and syncs the folder, so that the rename itself
// survives a crash of this computer.
bool commitAndSync(AtomicFile& file, const QString& real) {
    if (!file.commit())
        return false;
    [[maybe_unused]] const bool synced = os::syncFolderOf(QFile::encodeName(real).constData());
    return true;
}

} // namespace

RankingBook::RankingBook(QString path, LockTime& time)
    : path_(std::move(path)), time_(&time), memoryFolder_(KeptEntries::defaultFolder()) {}

QString RankingBook::lockPath() const {
    return lockPathOf(resolve(path_).file);
}

QString RankingBook::lockPathOf(const QString& file) {
    return nameBeside(file, QStringLiteral(".lock"));
}

ShareRecord RankingBook::shareRecord(const QString& real) const {
    return {memoryFolder_, QFileInfo(real).absolutePath()};
}

Outcome RankingBook::open() {
    return open(kDefaultLockWaitMs);
}

Outcome RankingBook::open(int lockWaitMs) {
    Outcome failed;
    if (!reachable(path_, &failed, Outcome::Kind::WriteFailed))
        return failed;
    if (os::kindAt(path_) == os::Kind::Nothing) {
        // Another copy of the game may be creating it at the same moment; decide under the lock.
        Resolved target;
        if (!prepareFolder(path_, memoryFolder_, &target, &failed))
            return failed;
        const ShareRecord record = shareRecord(target.file);
        Lock lock(lockPathOf(target.file), *time_);
        if (!takeLock(path_, lock, lockWaitMs, watch_, &failed))
            return failed;
        if (os::kindAt(target.file) == os::Kind::Nothing) {
            if (!mayCreate(path_, record, &failed))
                return failed;
            const QByteArray fresh = Workbook::freshArchive();
            if (fresh.isEmpty())
                return writeFailed(path_, Reason::CannotCreateWorkbook,
                                   QStringLiteral("cannot build a new workbook"));
            AtomicFile file(target.file);
            file.setTag(lock.tag());
            if (!file.write(fresh, std::nullopt))
                return saveFailed(path_, target.file, file);
            if (!lock.readyToCommit())
                return lockTakenOver(path_, lock);
            if (!commitAndSync(file, target.file))
                return saveFailed(path_, target.file, file);
        }
    }
    return read([](const Sheet&) {});
}

Outcome RankingBook::read(const std::function<void(const Sheet&)>& visit) {
    Outcome failed;
    if (!reachable(path_, &failed, Outcome::Kind::ReadFailed))
        return failed;
    const Resolved target = resolve(path_);
    if (target.danglingLink)
        return danglingLink(path_);
    bool missing = false;
    QByteArray bytes;
    Workbook workbook;
    if (!loadWorkbook(path_, target.file, *time_, nullptr, &missing, &bytes, &workbook, &failed))
        return failed;
    const QString folder = QFileInfo(target.file).absolutePath();
    const ShareRecord record = shareRecord(target.file);
    if (missing) {
        // An empty ranking is what a new workbook would show; a share that is not there says
        // so instead.
        if (!os::isFolder(folder) && !isOwnDataFolder(folder, memoryFolder_))
            return unreachable(path_, QStringLiteral("the folder is missing: ") + folder);
        if (!mayCreate(path_, record, &failed))
            return failed;
    } else {
        record.seen();
    }
    visit(workbook.sheet());
    if (const std::optional<XlsxError>& late = workbook.lateError())
        return fromXlsxError(path_, *late);
    return {};
}

Outcome RankingBook::modify(const std::function<void(Sheet&)>& edit, int lockWaitMs,
                            const std::function<void()>& beforeCommit) {
    Resolved target;
    Outcome failed;
    if (!reachable(path_, &failed, Outcome::Kind::WriteFailed))
        return failed;
    if (!prepareFolder(path_, memoryFolder_, &target, &failed))
        return failed;
    const QString& real = target.file;
    const ShareRecord record = shareRecord(real);
    const QString folder = QFileInfo(real).absolutePath();
    Lock lock(lockPathOf(real), *time_);
    bool lockLost = false;
    for (int attempt = 0; attempt < kAttemptsAgainstOutsideChanges; ++attempt) {
        if (!takeLock(path_, lock, lockWaitMs, watch_, &failed))
            return lockLost && failed.kind == Outcome::Kind::LockBusy ? lockTakenOver(path_, lock)
                                                                      : failed;
        lockLost = false;
        if (openInSpreadsheet(path_, real, &failed))
            return failed;
        // Temporary files not carrying this holder's tag are those of killed saves and of
        // holders whose lock was taken over: none of them may be renamed into place any more.
        AtomicFile::removeLeftovers(real, lock.tag());

        bool missing = false;
        QByteArray original;
        Workbook workbook;
        if (!loadWorkbook(path_, real, *time_, &lock, &missing, &original, &workbook, &failed))
            return failed;
        if (missing && !mayCreate(path_, record, &failed))
            return failed;
        if (!missing && !writable(path_, real, &failed))
            return failed;
        if (!missing)
            record.seen();

        edit(workbook.sheet());
        if (const std::optional<XlsxError>& late = workbook.lateError())
            return fromXlsxError(path_, *late);
        if (!missing && !workbook.isModified())
            return {};
        // The new file keeps the group and permission bits of the old one, so that a lab
        // sharing it through a group can go on using it.
        std::optional<struct stat> status;
        if (!missing && !statusToReplace(path_, real, &status.emplace(), &failed))
            return failed;
        // Copies of the game take the lock, but a spreadsheet application does not: if it
        // saved the file meanwhile, start again from its version rather than overwrite it.
        // Read before the new file is written, so that this read has let go of the file well
        // before the rename: a FUSE share that still counts it open would move the old file
        // aside under a hidden name instead of replacing it.
        bool same = false;
        if (!stillTheSame(path_, real, missing, original, lock, &same, &failed))
            return failed;
        if (!same)
            continue;
        // The new workbook goes straight into the temporary file as it is made.
        AtomicFile file(real);
        file.setTag(lock.tag());
        XlsxError error;
        const bool written = lock.beat() && file.write(
                                                [&](AtomicFile::Positioned& out) {
                                                    TemporaryFileSink sink(out, lock);
                                                    return workbook.save(sink, &error);
                                                },
                                                status);
        // A copy that took the lock over while this one stalled may be saving its own entry:
        // start again from what it leaves.
        if (!written && !lock.beat()) {
            lockLost = true;
            continue;
        }
        if (!written && file.failedStep() == AtomicFile::Step::Produce)
            return fromXlsxError(path_, error);
        if (!written)
            return saveFailed(path_, real, file);
        if (openInSpreadsheet(path_, real, &failed))
            return failed;
        if (!lock.readyToCommit()) {
            lockLost = true;
            continue;
        }
        if (beforeCommit)
            beforeCommit();
        if (!commitAndSync(file, real)) {
            // The one who took the lock over removed this holder's temporary file.
            if (file.error() == ENOENT && !lock.stillMine()) {
                lockLost = true;
                continue;
            }
            return saveFailed(path_, real, file);
        }
        if (missing)
            record.seen(); // a new workbook; one read was noted above
        // The entry is saved whatever happens to the lock now: one that cannot be removed
        // stops changing and the others take it over after Lock::kStaleMs.
        [[maybe_unused]] const bool released = lock.release();
        return {};
    }
    if (lockLost)
        return lockTakenOver(path_, lock);
    return writeFailed(path_, Reason::KeptChanging,
                       QStringLiteral("the file kept changing while it was being updated"));
}

} // namespace store
