/*
 * Keeps the ranking workbook on disk and turns each failure into an Outcome with a Japanese
 * message and a technical detail. Every access loads the whole file into memory, parses it into a
 * Workbook and hands its sheet to a callback. Reading takes no lock; creating and changing the
 * file happen under a lock file. Changes go to a temporary file that replaces the workbook only on
 * commit, after a second read has shown that its content is still what the edit started from.
 */
#include "ranking/RankingBook.h"

#include "ranking/Xlsx.h"
#include "ranking/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

namespace ranking {

namespace {

// Counts the first try too: the edit runs at most three times, then modify gives up with
// WriteFailed.
constexpr int kAttemptsAgainstOutsideChanges = 3;

// Made absolute, so that a relative path still tells the reader which folder is meant.
QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

Outcome failure(Outcome::Kind kind, const QString& path, const QString& reason,
                const QString& detail) {
    QString message;
    if (kind == Outcome::Kind::ReadFailed)
        message = QStringLiteral("ランキングファイルを読み込めませんでした。\n%1\n（%2）");
    else if (kind == Outcome::Kind::WriteFailed)
        message = QStringLiteral("ランキングファイルに書き込めませんでした。\n%1\n（%2）");
    else
        message = QStringLiteral("ランキングファイルはほかのパソコンで使用中です。\n%1\n（%2）");
    // The two-argument arg fills both places in one pass, so a path that itself contains "%2" is
    // shown as it is.
    return {kind, message.arg(shownPath(path), reason), detail};
}

Outcome readFailed(const QString& path, const QString& reason, const QString& detail) {
    return failure(Outcome::Kind::ReadFailed, path, reason, detail);
}

Outcome writeFailed(const QString& path, const QString& reason, const QString& detail) {
    return failure(Outcome::Kind::WriteFailed, path, reason, detail);
}

// The error's kind alone picks the outcome, not the step that failed, so modify can return
// ReadFailed as well. Refused leaves the switch for the WriteFailed below.
Outcome fromXlsxError(const QString& path, const XlsxError& error) {
    switch (error.kind) {
    case XlsxError::Kind::Damaged:
        return readFailed(
            path, QStringLiteral("ファイルが壊れているか、Excel 形式（.xlsx）ではありません"),
            error.detail);
    case XlsxError::Kind::TooLarge:
        return readFailed(path, QStringLiteral("ファイルが大きすぎるか、中身が複雑すぎます"),
                          error.detail);
    case XlsxError::Kind::NoWorksheet:
        return readFailed(
            path, QStringLiteral("選ばれているシートが見つからないか、表のシートではありません"),
            error.detail);
    case XlsxError::Kind::Unsupported:
        return readFailed(path, QStringLiteral("この形式のファイルには対応していません"),
                          error.detail);
    case XlsxError::Kind::Refused:
        break;
    }
    return writeFailed(path,
                       QStringLiteral("ランキングのセルに、ほかのセルと共有している数式があります。"
                                      "その数式を消してから、もう一度お試しください"),
                       error.detail);
}

// Call it before cancelWriting, which sets an error of its own on the file.
QString saveErrorReason(const QFileDevice& file) {
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("ファイルまたはフォルダーが読み取り専用か、書き込む権限がありません");
    case QFileDevice::ResourceError:
        return QStringLiteral("ディスクの空き容量が足りません");
    default:
        return QStringLiteral(
            "保存先に書き込めません。ディスクの空き容量と書き込み権限を確かめてください");
    }
}

// The whole file, or a ReadFailed outcome. A missing file is not an error.
bool readWhole(const QString& path, bool* missing, QByteArray* bytes, Outcome* failed) {
    // exists() follows links and is false for one whose target is gone. Such a link is therefore
    // not counted as missing, and the isFile check below reports it instead of a new workbook
    // being assumed.
    const QFileInfo info(path);
    *missing = !info.exists() && !info.isSymLink();
    bytes->clear();
    // Success with empty bytes; read and modify then put a fresh archive in their place.
    if (*missing)
        return true;
    if (!info.isFile()) {
        *failed = readFailed(path, QStringLiteral("ファイルではなく、フォルダーなどになっています"),
                             QStringLiteral("not a regular file"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *failed = readFailed(path,
                             file.error() == QFileDevice::PermissionsError
                                 ? QStringLiteral("ファイルを読む権限がありません")
                                 : QStringLiteral("ファイルを開けません"),
                             file.errorString());
        return false;
    }
    *bytes = file.read(zip::kMaxArchiveBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        *failed = readFailed(path, QStringLiteral("ファイルを読めません"), file.errorString());
        return false;
    }
    // The read asked for one byte more than the limit, so a file of exactly kMaxArchiveBytes
    // passes and a larger one is noticed without being loaded whole.
    if (bytes->size() > zip::kMaxArchiveBytes) {
        *failed = readFailed(path, QStringLiteral("ファイルが大きすぎます"),
                             QStringLiteral("larger than the archive limit"));
        return false;
    }
    return true;
}

// Takes the lock beside the workbook (creating the folder first), or says why not.
bool takeLock(const QString& path, QLockFile& lock, int lockWaitMs, Outcome* failed) {
    const QString folder = QFileInfo(path).absolutePath();
    // The lock file cannot be created in a folder that does not exist. mkpath also succeeds when
    // the folder is already there.
    if (!QDir().mkpath(folder)) {
        *failed = writeFailed(path, QStringLiteral("ファイルを置くフォルダーを作れません"),
                              QStringLiteral("cannot create ") + folder);
        return false;
    }
    lock.setStaleLockTime(RankingBook::kStaleLockMs);
    // A negative timeout would make tryLock wait forever; clamped to 0 it tries once and returns.
    if (lock.tryLock(std::max(0, lockWaitMs)))
        return true;
    switch (lock.error()) {
    case QLockFile::LockFailedError:
        *failed = failure(Outcome::Kind::LockBusy, path,
                          QStringLiteral("しばらく待ってから、もう一度お試しください"),
                          QStringLiteral("lock file held by another process"));
        break;
    case QLockFile::PermissionError:
        *failed = writeFailed(
            path, QStringLiteral("フォルダーが読み取り専用か、書き込む権限がありません"),
            QStringLiteral("cannot create the lock file"));
        break;
    default:
        *failed = writeFailed(path, QStringLiteral("ロックファイルを作れません"),
                              QStringLiteral("cannot create the lock file"));
        break;
    }
    return false;
}

} // namespace

RankingBook::RankingBook(QString path) : path_(std::move(path)) {}

Outcome RankingBook::open() {
    return open(kDefaultLockWaitMs);
}

// An existing file is only read, without the lock. A missing one is created first, and the lock is
// released at the end of that block, before the read.
Outcome RankingBook::open(int lockWaitMs) {
    const QFileInfo info(path_);
    if (!info.exists() && !info.isSymLink()) {
        // Another copy of the game may be creating it at the same moment; decide under the lock.
        QLockFile lock(lockPath());
        Outcome failed;
        if (!takeLock(path_, lock, lockWaitMs, &failed))
            return failed;
        // Looks again now that the lock is held: a copy that had it before may have created the
        // file, and its entries must not be replaced by an empty workbook.
        if (!QFileInfo::exists(path_)) {
            QSaveFile file(path_);
            const QByteArray fresh = Workbook::freshArchive();
            if (fresh.isEmpty())
                return writeFailed(path_, QStringLiteral("新しいファイルを作れません"),
                                   QStringLiteral("cannot build a new workbook"));
            // Nothing appears at path_ until commit, so a failure at any of the three steps leaves
            // no half-written workbook.
            if (!file.open(QIODevice::WriteOnly) || file.write(fresh) != fresh.size() ||
                !file.commit())
                return writeFailed(path_, saveErrorReason(file), file.errorString());
        }
    }
    // The empty visitor makes this a check that the file can be read and parsed.
    return read([](const Sheet&) {});
}

// A missing workbook is visited as a fresh one in memory and nothing is created. The sheet belongs
// to a local Workbook, so visit must not keep a reference to it.
Outcome RankingBook::read(const std::function<void(const Sheet&)>& visit) {
    bool missing = false;
    QByteArray bytes;
    Outcome failed;
    if (!readWhole(path_, &missing, &bytes, &failed))
        return failed;
    Workbook workbook;
    XlsxError error;
    if (!workbook.load(missing ? Workbook::freshArchive() : bytes, &error))
        return fromXlsxError(path_, error);
    visit(workbook.sheet());
    return {};
}

// The lock is held until return, through all attempts.
Outcome RankingBook::modify(const std::function<void(Sheet&)>& edit, int lockWaitMs) {
    QLockFile lock(lockPath());
    Outcome failed;
    if (!takeLock(path_, lock, lockWaitMs, &failed))
        return failed;

    for (int attempt = 0; attempt < kAttemptsAgainstOutsideChanges; ++attempt) {
        bool missing = false;
        QByteArray original;
        if (!readWhole(path_, &missing, &original, &failed))
            return failed;
        // Saving replaces the file through its folder, which would get around a read-only flag.
        if (!missing && !QFileInfo(path_).isWritable())
            return writeFailed(path_, QStringLiteral("ファイルが読み取り専用になっています"),
                               QStringLiteral("the file is not writable"));
        Workbook workbook;
        XlsxError error;
        if (!workbook.load(missing ? Workbook::freshArchive() : original, &error))
            return fromXlsxError(path_, error);

        // May run again on a newly loaded sheet, so the callback has to set its captured results
        // afresh each time rather than add to them.
        edit(workbook.sheet());
        // An unchanged sheet needs no save, but a missing file is written even then, so that it
        // exists afterwards.
        if (!missing && !workbook.isModified())
            return {};
        QByteArray patched;
        if (!workbook.save(&patched, &error))
            return fromXlsxError(path_, error);

        QSaveFile file(path_);
        if (!file.open(QIODevice::WriteOnly))
            return writeFailed(path_, saveErrorReason(file), file.errorString());
        if (file.write(patched) != patched.size()) {
            const Outcome out = writeFailed(path_, saveErrorReason(file), file.errorString());
            file.cancelWriting();
            return out;
        }
        // Copies of the game take the lock, but a spreadsheet application does not: if it
        // saved the file meanwhile, start again from its version rather than overwrite it.
        bool nowMissing = false;
        QByteArray now;
        if (!readWhole(path_, &nowMissing, &now, &failed)) {
            file.cancelWriting();
            return failed;
        }
        // Both tests are needed: a missing file and an empty one each give empty bytes, so only
        // the flag shows that an empty file has appeared meanwhile.
        if (nowMissing != missing || now != original) {
            file.cancelWriting();
            continue;
        }
        if (!file.commit())
            return writeFailed(path_, saveErrorReason(file), file.errorString());
        return {};
    }
    // Reached only when the content differed on every attempt; the outside program's version stays
    // in place.
    return writeFailed(path_,
                       QStringLiteral("ほかのプログラムがファイルを書き換え続けています。"
                                      "表計算ソフトで開いていたら閉じてください"),
                       QStringLiteral("the file kept changing while it was being updated"));
}

} // namespace ranking
