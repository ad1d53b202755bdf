// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/RankingBook.h"

#include "store/AtomicFile.h"
#include "store/Xlsx.h"
#include "store/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

constexpr int kAttemptsAgainstOutsideChanges = 3;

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
    case XlsxError::Kind::Refused:
        break;
    }
    return writeFailed(path, Reason::SharedFormula, error.detail);
}

// What a failed write or create means to the player, where the reason is the
// same whatever was being written; Reason::None for the other errors.
Reason mediumErrorReason(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return Reason::DiskFull;
    case EFBIG:
        return Reason::FileSizeLimit;
    case EROFS:
        return Reason::ReadOnlyDrive;
    default:
        return Reason::None;
    }
}

Reason saveErrorReason(const AtomicFile& file) {
    if (const Reason reason = mediumErrorReason(file.error()); reason != Reason::None)
        return reason;
    switch (file.error()) {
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
    return writeFailed(path, saveErrorReason(file), file.errorText());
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

// The whole file, or a ReadFailed outcome. A missing file is not an error.
bool readWhole(const QString& path, bool* missing, QByteArray* bytes, Outcome* failed) {
    const QFileInfo info(path);
    *missing = !info.exists() && !info.isSymLink();
    bytes->clear();
    if (*missing)
        return true;
    if (!info.isFile()) {
        *failed = readFailed(path, Reason::NotAFile, QStringLiteral("not a regular file"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *failed =
            readFailed(path,
                       file.error() == QFileDevice::PermissionsError ? Reason::NoReadPermission
                                                                     : Reason::CannotOpen,
                       file.errorString());
        return false;
    }
    *bytes = file.read(zip::kMaxArchiveBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        *failed = readFailed(path, Reason::CannotRead, file.errorString());
        return false;
    }
    if (bytes->size() > zip::kMaxArchiveBytes) {
        *failed =
            readFailed(path, Reason::FileTooLarge, QStringLiteral("larger than the archive limit"));
        return false;
    }
    return true;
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

// Creates and writes a file like the lock file and removes it again: the errno of the step that
// fails, or 0 when none does.
int lockFileTrial(const QByteArray& name) {
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    // About as much as QLockFile writes: process id, application and host names.
    const char contents[256] = {};
    const ssize_t written = ::write(fd, contents, sizeof contents);
    const int error = written == ssize_t(sizeof contents) ? 0 : written < 0 ? errno : ENOSPC;
    ::close(fd);
    ::unlink(name.constData());
    return error;
}

// Why the lock file cannot be created, found by trying it: QLockFile keeps the reason to itself.
Reason lockCreationReason(const QString& lockPath, QString* detail) {
    const int error = lockFileTrial(QFile::encodeName(lockPath));
    if (error == 0) { // it works now: the trouble has passed
        *detail = QStringLiteral("cannot create the lock file");
        return Reason::LockTryAgain;
    }
    *detail = QStringLiteral("cannot create the lock file: ") + systemError(error);
    if (const Reason reason = mediumErrorReason(error); reason != Reason::None)
        return reason;
    switch (error) {
    case EACCES:
    case EPERM:
        return Reason::LockFolderForbidden;
    case ENOENT:
        if (!QFileInfo(QFileInfo(lockPath).absolutePath()).isDir())
            return Reason::LockFolderMissing;
        [[fallthrough]]; // the folder is there, yet takes no new files
    case EOPNOTSUPP:
        return Reason::SpecialFolder;
    default:
        return Reason::LockCannotCreate;
    }
}

// Takes the lock beside the real workbook file, or says why not.
bool takeLock(const QString& path, QLockFile& lock, int lockWaitMs, Outcome* failed) {
    if (const Reason blocked = notALockFile(lock.fileName()); blocked != Reason::None) {
        *failed = writeFailed(path, blocked, QStringLiteral("the lock file is not a plain file"),
                              shownPath(lock.fileName()));
        return false;
    }
    lock.setStaleLockTime(RankingBook::kStaleLockMs);
    if (lock.tryLock(std::max(0, lockWaitMs))) {
        // Other members of a lab read it to see who holds it, and take it over when stale.
        shareLikeANewFile(lock.fileName());
        return true;
    }
    switch (lock.error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host, application;
        const bool here =
            lock.getLockInfo(&pid, &host, &application) && host == QSysInfo::machineHostName();
        *failed = failure(Outcome::Kind::LockBusy, path,
                          here ? Reason::LockBusyHere : Reason::LockBusyElsewhere,
                          QStringLiteral("lock file held by process %1 on %2").arg(pid).arg(host));
        break;
    }
    case QLockFile::PermissionError:
        *failed = writeFailed(path, Reason::LockFolderForbidden,
                              QStringLiteral("cannot create the lock file"));
        break;
    default: {
        QString detail;
        const Reason reason = lockCreationReason(lock.fileName(), &detail);
        *failed = writeFailed(path, reason, detail);
    } break;
    }
    return false;
}

} // namespace

RankingBook::RankingBook(QString path) : path_(std::move(path)) {}

QString RankingBook::lockPath() const {
    return lockPathOf(resolve(path_).file);
}

QString RankingBook::lockPathOf(const QString& file) {
    return file + QStringLiteral(".lock");
}

Outcome RankingBook::open() {
    return open(kDefaultLockWaitMs);
}

Outcome RankingBook::open(int lockWaitMs) {
    const QFileInfo info(path_);
    if (!info.exists() && !info.isSymLink()) {
        // Another copy of the game may be creating it at the same moment; decide under the lock.
        Resolved target;
        Outcome failed;
        if (!prepareFolder(path_, &target, &failed))
            return failed;
        QLockFile lock(lockPathOf(target.file));
        if (!takeLock(path_, lock, lockWaitMs, &failed))
            return failed;
        if (!QFileInfo::exists(target.file)) {
            const QByteArray fresh = Workbook::freshArchive();
            if (fresh.isEmpty())
                return writeFailed(path_, Reason::CannotCreateWorkbook,
                                   QStringLiteral("cannot build a new workbook"));
            AtomicFile file(target.file);
            if (!file.write(fresh, std::nullopt) || !file.commit())
                return saveFailed(path_, target.file, file);
        }
    }
    return read([](const Sheet&) {});
}

Outcome RankingBook::read(const std::function<void(const Sheet&)>& visit) {
    const Resolved target = resolve(path_);
    if (target.danglingLink)
        return danglingLink(path_);
    bool missing = false;
    QByteArray bytes;
    Outcome failed;
    if (!readWhole(target.file, &missing, &bytes, &failed))
        return failed;
    Workbook workbook;
    XlsxError error;
    if (!workbook.load(missing ? Workbook::freshArchive() : bytes, &error))
        return fromXlsxError(path_, error);
    visit(workbook.sheet());
    return {};
}

Outcome RankingBook::modify(const std::function<void(Sheet&)>& edit, int lockWaitMs) {
    Resolved target;
    Outcome failed;
    if (!prepareFolder(path_, &target, &failed))
        return failed;
    const QString& real = target.file;
    QLockFile lock(lockPathOf(real));
    if (!takeLock(path_, lock, lockWaitMs, &failed))
        return failed;

    AtomicFile::removeLeftovers(real);
    for (int attempt = 0; attempt < kAttemptsAgainstOutsideChanges; ++attempt) {
        bool missing = false;
        QByteArray original;
        if (!readWhole(real, &missing, &original, &failed))
            return failed;
        // Saving replaces the file through its folder, which would get around a read-only flag.
        if (!missing && !QFileInfo(real).isWritable())
            return writeFailed(path_, Reason::FileReadOnly,
                               QStringLiteral("the file is not writable"));
        Workbook workbook;
        XlsxError error;
        if (!workbook.load(missing ? Workbook::freshArchive() : original, &error))
            return fromXlsxError(path_, error);

        edit(workbook.sheet());
        if (!missing && !workbook.isModified())
            return {};
        QByteArray patched;
        if (!workbook.save(&patched, &error))
            return fromXlsxError(path_, error);

        // The new file keeps the group and permission bits of the old one, so that a lab
        // sharing it through a group can go on using it.
        std::optional<struct stat> status;
        if (!missing && !statusToReplace(path_, real, &status.emplace(), &failed))
            return failed;
        AtomicFile file(real);
        if (!file.write(patched, status))
            return saveFailed(path_, real, file);
        // Copies of the game take the lock, but a spreadsheet application does not: if it
        // saved the file meanwhile, start again from its version rather than overwrite it.
        bool nowMissing = false;
        QByteArray now;
        if (!readWhole(real, &nowMissing, &now, &failed))
            return failed;
        if (nowMissing != missing || now != original)
            continue;
        if (!file.commit())
            return saveFailed(path_, real, file);
        return {};
    }
    return writeFailed(path_, Reason::KeptChanging,
                       QStringLiteral("the file kept changing while it was being updated"));
}

} // namespace store
