// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "book/Corner.h"
#include "book/Outcome.h"
#include "book/ShareRecord.h"
#include "os/Lock.h"
#include "xlsx/Sheet.h"

#include <QString>

#include <functional>

namespace store {

// The ranking workbook on disk, possibly shared by several copies of the game on a network
// drive and opened by people in any spreadsheet application.
//
// Nothing is cached between calls: every call reads the file afresh. A file that exists but
// cannot be read is never replaced, truncated or deleted. Writes are atomic (a temporary file
// in the same folder, fully written and synced, renamed over the workbook; see AtomicFile) and
// serialised between copies of the game by a lock file "<file>.lock" beside the workbook (see
// Lock). Paths are resolved to the real file first, so every path that leads to one workbook
// (a symbolic link, "..") shares its lock, and a link stays a link. While a spreadsheet
// application has the workbook open (its owner file stands beside it), the workbook is busy.
//
// A RankingBook remembers how long it has watched a lock that does not change, so that a
// player who answers "retry" takes over an abandoned lock once it has stood still long enough.
class RankingBook {
  public:
    static constexpr int kDefaultLockWaitMs = 2000;

    explicit RankingBook(QString path, LockTime& time = LockTime::system());
    const QString& path() const { return path_; }
    // The lock file beside the real workbook file, wherever `path` leads through links.
    QString lockPath() const;

    // Creates a new workbook if the file is missing, then checks that the file is readable.
    // Only the user's own data folder is created; a missing workbook in a folder that is not
    // there, or on the empty mount point of a share that has dropped (see ShareRecord), is
    // Reason::ShareUnreachable and nothing is created.
    Outcome open();
    Outcome open(int lockWaitMs);

    // Reads the active sheet without locking or writing anything. A missing file reads as an
    // empty sheet; a path the system cannot reach is an error. A file that does not parse is
    // read again a few times, briefly, and called damaged only when the same bytes fail twice.
    Outcome read(const std::function<void(const Sheet&)>& visit);

    // Under the lock: reads the file (a missing one starts as a new workbook), lets `edit`
    // change cells, patches the edited cells into the file and saves it atomically.
    // `lockWaitMs` is how long to wait for another copy of the game to finish.
    // Nothing is written if reading fails or if `edit` throws (the exception propagates).
    // If some other program replaces the file while `edit` runs, the edit is discarded and
    // run again on the new contents (up to three times), so `edit` must work from what the
    // sheet holds and not count on being called once. The same holds when the lock turns out
    // to have been taken over: nothing is replaced and the registration starts again.
    // `beforeCommit` runs under the lock just before the new workbook is renamed into place
    // (see KeptEntries::markSaving).
    Outcome modify(const std::function<void(Sheet&)>& edit, int lockWaitMs = kDefaultLockWaitMs,
                   const std::function<void()>& beforeCommit = {});

    // The game's own data folder, the one folder the book creates when missing, where it also
    // remembers which kind of file system the workbook was last seen on (see ShareRecord):
    // the user's data folder unless set; empty remembers nothing and creates no folder.
    void setMemoryFolder(QString folder) { memoryFolder_ = std::move(folder); }

  private:
    static QString lockPathOf(const QString& file);
    ShareRecord shareRecord(const QString& real) const;
    QString path_;
    LockTime* time_;
    LockWatch watch_;
    QString memoryFolder_;
};

} // namespace store
