// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/RankingBook.h"

#include "os/AtomicFile.h"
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
    case XlsxError::Kind::NoLibrary:
        return readFailed(path, Reason::NoZipLibrary, error.detail);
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

QString ownerName(uid_t uid) {
    if (const passwd* user = ::getpwuid(uid))
        return QString::fromLocal8Bit(user->pw_name);
    return QString::number(uid);
}

// In a folder with the sticky bit (like /tmp) only the owner of a file, or of the folder, may
// replace it, however writable both are. The owner's name, or empty when that is not what
// stands in the way.
QString stickyFolderOwner(const QString& real) {
    struct stat folder {
    }, file{};
    if (::stat(QFile::encodeName(QFileInfo(real).absolutePath()).constData(), &folder) != 0 ||
        ::stat(QFile::encodeName(real).constData(), &file) != 0)
        return {};
    const uid_t me = ::geteuid();
    if (!(folder.st_mode & S_ISVTX) || file.st_uid == me || folder.st_uid == me)
        return {};
    return ownerName(file.st_uid);
}

Outcome saveFailed(const QString& path, const QString& real, const AtomicFile& file) {
    if (file.failedStep() == AtomicFile::Step::Rename &&
        (file.error() == EPERM || file.error() == EACCES))
        if (const QString owner = stickyFolderOwner(real); !owner.isEmpty())
            return writeFailed(path, Reason::StickyFolder, file.errorText(), owner);
    const Reason reason = saveErrorReason(file);
    return writeFailed(path, reason, file.errorText(),
                       reason == Reason::CannotKeepGroup ? file.groupName() : QString());
}

// Every path to one workbook (through symbolic links or "..") leads to the same real file, so
// that all copies of the game lock and replace that file and a link stays a link. A missing
// file resolves within its real folder.
struct Resolved {
    QString file;
    bool danglingLink = false;
};

Resolved resolve(const QString& path) {
    const QFileInfo info(path);
    if (info.exists())
        return {info.canonicalFilePath()};
    if (info.isSymLink())
        return {info.absoluteFilePath(), true};
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return {folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName())};
}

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
    if (::stat(QFile::encodeName(real).constData(), status) != 0) {
        *failed = errno == ENOENT
                      ? writeFailed(path, Reason::RemovedWhileEditing,
                                    QStringLiteral("the workbook disappeared while it was edited"))
                      : readFailed(path, Reason::CannotStat,
                                   QStringLiteral("stat: ") + systemError(errno));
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

// The file, read to its end whatever size the file system reports and handed to `take` piece
// by piece, or a ReadFailed outcome. A missing file is not an error. Opening never blocks:
// something swapped in for the file (a pipe) is refused instead of waited for.
bool readFile(const QString& path, bool* missing,
              const std::function<void(const char*, qsizetype)>& take, Outcome* failed) {
    *missing = false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
                *missing = true;
                return true;
            }
        }
        const Reason reason = error == EACCES         ? Reason::NoReadPermission
                              : error == ENAMETOOLONG ? Reason::NameTooLong
                              : error == ENXIO        ? Reason::NotAFile
                                                      : Reason::CannotOpen;
        *failed = readFailed(path, reason, QStringLiteral("open: ") + systemError(error));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *failed = readFailed(path, Reason::NotAFile, QStringLiteral("not a regular file"));
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        *failed =
            readFailed(path, Reason::CannotRead, QStringLiteral("fcntl: ") + systemError(error));
        return false;
    }
    std::vector<char> buffer(256 * 1024);
    qint64 have = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            *failed =
                readFailed(path, Reason::CannotRead, QStringLiteral("read: ") + systemError(error));
            return false;
        }
        if (n == 0)
            break;
        have += n;
        if (have > zip::kMaxArchiveBytes) {
            ::close(fd);
            *failed = readFailed(path, Reason::FileTooLarge,
                                 QStringLiteral("larger than the archive limit"));
            return false;
        }
        take(buffer.data(), qsizetype(n));
    }
    ::close(fd);
    return true;
}

// The whole file (see readFile).
bool readWhole(const QString& path, bool* missing, QByteArray* bytes, Outcome* failed) {
    bytes->clear();
    // Room for the size the file has now, so that the bytes are not moved while they grow.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
        bytes->reserve(qsizetype(std::min<qint64>(st.st_size, zip::kMaxArchiveBytes)) + 1);
    const bool read = readFile(
        path, missing, [&](const char* data, qsizetype size) { bytes->append(data, size); },
        failed);
    if (!read)
        bytes->clear();
    return read;
}

// Whether the file still holds `bytes` (or is still missing), compared as it is read.
bool stillTheSame(const QString& path, bool wasMissing, const QByteArray& bytes, bool* same,
                  Outcome* failed) {
    bool missing = false;
    qsizetype at = 0;
    bool equal = true;
    if (!readFile(
            path, &missing,
            [&](const char* data, qsizetype size) {
                equal = equal && at + size <= bytes.size() &&
                        std::memcmp(bytes.constData() + at, data, size_t(size)) == 0;
                at += size;
            },
            failed))
        return false;
    *same = missing == wasMissing && equal && at == bytes.size();
    return true;
}

// The temporary file of an AtomicFile as the place a new archive is written.
class TemporaryFileSink : public zip::Sink {
  public:
    explicit TemporaryFileSink(AtomicFile::Positioned& file) : file_(file) {}
    bool writeAt(qint64 offset, const char* data, qint64 size) override {
        return file_.writeAt(offset, data, size);
    }
    qint64 readAt(qint64 offset, char* data, qint64 size) override {
        return file_.readAt(offset, data, size);
    }
    bool truncate(qint64 size) override { return file_.truncate(size); }

  private:
    AtomicFile::Positioned& file_;
};

// Reads and parses the workbook. A share may hand out a file part way through its
// replacement, or cut short at a size it cached: what does not parse is read again after a
// short pause, and called damaged only when the same bytes fail twice.
bool loadWorkbook(const QString& path, const QString& real, LockTime& time, bool* missing,
                  QByteArray* bytes, Workbook* workbook, Outcome* failed) {
    QByteArray failedBefore;
    XlsxError error;
    bool sameBytesFailedTwice = false;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        if (attempt > 0)
            time.waitMs(kFirstRereadPauseMs << (attempt - 1));
        if (!readWhole(real, missing, bytes, failed))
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

// Creates the workbook's folder if needed and resolves the path within it.
bool prepareFolder(const QString& path, Resolved* target, Outcome* failed) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(path).isSymLink() && !QDir().mkpath(folder)) {
        *failed = writeFailed(path, Reason::CannotCreateFolder,
                              QStringLiteral("cannot create ") + folder);
        return false;
    }
    *target = resolve(path);
    if (target->danglingLink) {
        *failed = danglingLink(path);
        return false;
    }
    return true;
}

// What stands where the lock file belongs if it is something no lock can ever be: a lock file
// is always a plain file, and anything else there would look busy forever. Reason::None
// otherwise.
Reason notALockFile(const QString& lockPath) {
    struct stat st {};
    if (::lstat(QFile::encodeName(lockPath).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return Reason::None;
    if (S_ISDIR(st.st_mode))
        return Reason::LockIsFolder;
    if (S_ISLNK(st.st_mode))
        return Reason::LockIsLink;
    return Reason::LockIsOther;
}

// The group that alone may write in `folder`, when this user is not in it; empty otherwise.
QString groupKeepingOut(const QString& folder) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || st.st_uid == ::geteuid() ||
        !(st.st_mode & S_IWGRP) || (st.st_mode & S_IWOTH))
        return {};
    if (st.st_gid == ::getegid())
        return {};
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(size_t(std::max(count, 0)));
    if (count > 0 && ::getgroups(count, groups.data()) == count &&
        std::find(groups.begin(), groups.end(), st.st_gid) != groups.end())
        return {};
    if (const group* g = ::getgrgid(st.st_gid))
        return QString::fromLocal8Bit(g->gr_name);
    return QString::number(st.st_gid);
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
        if ((*argument = groupKeepingOut(QFileInfo(lockPath).absolutePath())).isEmpty())
            return Reason::LockFolderForbidden;
        return Reason::NotInGroup;
    case ENOENT:
        if (!QFileInfo(QFileInfo(lockPath).absolutePath()).isDir())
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
    if (::access(QFile::encodeName(real).constData(), W_OK) == 0)
        return true;
    *failed = errno == EROFS ? writeFailed(path, Reason::ReadOnlyDrive, systemError(EROFS))
                             : writeFailed(path, Reason::FileReadOnly,
                                           QStringLiteral("the file is not writable"));
    return false;
}

} // namespace

RankingBook::RankingBook(QString path, LockTime& time) : path_(std::move(path)), time_(&time) {}

QString RankingBook::lockPath() const {
    return lockPathOf(resolve(path_).file);
}

QString RankingBook::lockPathOf(const QString& file) {
    return nameBeside(file, QStringLiteral(".lock"));
}

Outcome RankingBook::open() {
    return open(kDefaultLockWaitMs);
}

Outcome RankingBook::open(int lockWaitMs) {
    Outcome failed;
    if (!reachable(path_, &failed, Outcome::Kind::WriteFailed))
        return failed;
    struct stat st {};
    if (::lstat(QFile::encodeName(path_).constData(), &st) != 0 &&
        (errno == ENOENT || errno == ENOTDIR)) {
        // Another copy of the game may be creating it at the same moment; decide under the lock.
        Resolved target;
        if (!prepareFolder(path_, &target, &failed))
            return failed;
        Lock lock(lockPathOf(target.file), *time_);
        if (!takeLock(path_, lock, lockWaitMs, watch_, &failed))
            return failed;
        if (!QFileInfo::exists(target.file)) {
            const QByteArray fresh = Workbook::freshArchive();
            if (fresh.isEmpty())
                return writeFailed(path_, Reason::CannotCreateWorkbook,
                                   QStringLiteral("cannot build a new workbook"));
            AtomicFile file(target.file);
            if (!file.write(fresh, std::nullopt))
                return saveFailed(path_, target.file, file);
            if (!lock.stillMine())
                return lockBusy(path_, lock);
            if (!file.commit())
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
    if (!loadWorkbook(path_, target.file, *time_, &missing, &bytes, &workbook, &failed))
        return failed;
    visit(workbook.sheet());
    if (const std::optional<XlsxError>& late = workbook.lateError())
        return fromXlsxError(path_, *late);
    return {};
}

Outcome RankingBook::modify(const std::function<void(Sheet&)>& edit, int lockWaitMs) {
    Resolved target;
    Outcome failed;
    if (!reachable(path_, &failed, Outcome::Kind::WriteFailed) ||
        !prepareFolder(path_, &target, &failed))
        return failed;
    const QString& real = target.file;
    Lock lock(lockPathOf(real), *time_);
    bool lockLost = false;
    for (int attempt = 0; attempt < kAttemptsAgainstOutsideChanges; ++attempt) {
        if (!takeLock(path_, lock, lockWaitMs, watch_, &failed))
            return failed;
        lockLost = false;
        if (openInSpreadsheet(path_, real, &failed))
            return failed;
        AtomicFile::removeLeftovers(real);

        bool missing = false;
        QByteArray original;
        Workbook workbook;
        if (!loadWorkbook(path_, real, *time_, &missing, &original, &workbook, &failed))
            return failed;
        if (!missing && !writable(path_, real, &failed))
            return failed;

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
        if (!stillTheSame(real, missing, original, &same, &failed))
            return failed;
        if (!same)
            continue;
        AtomicFile file(real);
        if (!lock.keepFresh()) {
            lockLost = true;
            continue;
        }
        // The new workbook goes straight into the temporary file as it is made.
        XlsxError error;
        const bool written = file.write(
            [&](AtomicFile::Positioned& out) {
                TemporaryFileSink sink(out);
                return workbook.save(sink, &error);
            },
            status);
        if (!written && file.failedStep() == AtomicFile::Step::Produce)
            return fromXlsxError(path_, error);
        if (!written)
            return saveFailed(path_, real, file);
        // A copy that took the lock over while this one stalled may be saving its own entry:
        // start again from what it leaves.
        if (!lock.keepFresh()) {
            lockLost = true;
            continue;
        }
        if (openInSpreadsheet(path_, real, &failed))
            return failed;
        if (!lock.stillMine()) {
            lockLost = true;
            continue;
        }
        if (!file.commit())
            return saveFailed(path_, real, file);
        // The entry is saved whatever happens to the lock now: one that cannot be removed
        // stops changing and the others take it over after Lock::kStaleMs.
        [[maybe_unused]] const bool released = lock.release();
        return {};
    }
    if (lockLost)
        return lockBusy(path_, lock);
    return writeFailed(path_, Reason::KeptChanging,
                       QStringLiteral("the file kept changing while it was being updated"));
}

} // namespace store
