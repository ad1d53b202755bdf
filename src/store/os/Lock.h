// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace store {

// Time as a lock sees it: this computer's own clock, counting time spent suspended
// (CLOCK_BOOTTIME), and a way to wait on it. Tests pass a clock they move themselves.
class LockTime {
  public:
    virtual ~LockTime() = default;
    virtual qint64 nowMs() = 0;
    virtual void waitMs(int ms) = 0;
    static LockTime& system();
};

// A file name beside `file` made of its name and `suffix` ("ranking.xlsx" + ".lock"), shortened
// when the whole would pass the 255 bytes a folder entry may have: the name is cut at a
// character boundary and eight hexadecimal digits of a hash of the full name go before the
// suffix, so that the result stays recognisable and different names stay apart.
QString nameBeside(const QString& file, const QString& suffix);

// What a copy waiting for the lock has seen of it, kept between attempts so that the time a
// lock stays unchanged adds up across the player's retries.
struct LockWatch {
    bool watching = false;
    QByteArray seen; // contents, size, inode and modification time as last read
    qint64 sinceMs = 0;
};

// A lock file beside the workbook, created atomically (O_CREAT | O_EXCL) and holding a random
// token, the host, boot, process and user of its holder and a heartbeat. It works on any file
// system that creates files atomically, whatever the computers' ids and clocks:
//  - A lock is another copy's until it has stayed unchanged for kStaleMs while this copy
//    watched it (kEmptyStaleMs for an empty one, whose creator died before writing it), timed
//    on this computer's clock. A lock of a process that is gone from this very computer (same
//    host, boot and process namespace) is free at once.
//  - Its holder rewrites the heartbeat (beat) throughout its work, at least every kRefreshMs:
//    the store calls beat() as it reads, writes and rereads, so a save of any length keeps
//    its lock while the holder runs.
//  - Taking over is exclusive: the taker reads the lock once more and goes on only if it is
//    still the one it watched, writes its own contents in place, waits kSettleMs and reads it
//    back. Of several copies that took over the same lock at once, only the last writer finds
//    its own token; the others go back to waiting.
//  - Before replacing the workbook the holder checks (readyToCommit) that the token is still
//    its own and that at most kStaleMs / 2 have passed since its last confirmed heartbeat, on
//    a clock that counts time spent suspended.
//  - Releasing deletes it; where the file system refuses (a share that keeps open files,
//    EBUSY), its contents become the released mark, which the next copy takes over at once.
//    Taking over rewrites the same file in place, so nothing piles up beside the workbook.
class Lock {
  public:
    static constexpr int kStaleMs = 10000;
    static constexpr int kEmptyStaleMs = 2000;
    static constexpr int kRefreshMs = 2000;
    static constexpr int kPollMs = 50;
    static constexpr int kSettleMs = 1000;

    enum class Result { Held, Busy, Failed };

    Lock(QString path, LockTime& time);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    // Tries for `waitMs` at most. Busy: holderHost() and holderEmpty() say whose it is;
    // Failed: error() is the errno of the step that failed.
    Result acquire(int waitMs, LockWatch& watch);
    // Rewrites the heartbeat if kRefreshMs have passed since the last one; false if the lock
    // is no longer this copy's, or was not when last looked at. Cheap when no beat is due, so
    // that the store calls it at every piece it reads or writes.
    bool beat();
    // Whether the workbook may be replaced now: a heartbeat is made if one is due, the lock
    // still holds this copy's token, and no more than kStaleMs / 2 have passed since the last
    // confirmed heartbeat.
    bool readyToCommit();
    // Whether the lock file still holds this copy's token.
    bool stillMine() const;
    // Deletes the lock, or leaves the released mark where it cannot be deleted; false if
    // neither worked (the lock then stops changing and is taken over after kStaleMs).
    bool release();

    const QString& path() const { return path_; }
    bool held() const { return held_; }
    int error() const { return error_; }
    const QString& holderHost() const { return holderHost_; }
    const QString& holderUser() const { return holderUser_; }
    bool holderEmpty() const { return holderEmpty_; }
    bool holderHere() const; // the holder names this computer's host
    // The lock was there, stale or released, but this user may not rewrite it (another user's
    // lock in a folder without group write access): error() is EACCES or EPERM.
    bool cannotTakeOver() const { return cannotTakeOver_; }
    // The first characters of this copy's token, which its temporary files carry.
    QByteArray tag() const { return token_.left(12); }
    // Whether the lock this copy created took the group's permissions (see shareLikeANewFile);
    // false on shares that keep permissions their own way.
    bool sharedLikeANewFile() const { return sharedLikeANewFile_; }

    // The contents a released lock is left with when it cannot be deleted.
    static QByteArray releasedMark();
    // This computer's host name as locks name it.
    static QString hostName();

  private:
    // Doubtful: creating failed in a way a share also answers a collision with another
    // computer; tried again within the wait, a failure if it lasts.
    enum class Step { Taken, Busy, Retry, Doubtful, Failed };
    Step tryOnce(LockWatch& watch);
    Step create();
    Step takeOver(const QByteArray& expected);
    Step settle();
    bool rewriteBeat();
    bool writeContents(int fd);
    QByteArray contents() const;

    QString path_;
    QByteArray name_;
    LockTime& time_;
    QByteArray token_;
    quint32 beat_ = 0;
    qint64 lastBeatMs_ = 0; // when the last confirmed heartbeat was started
    bool held_ = false;
    bool lost_ = false; // a heartbeat found the lock gone or another copy's
    int error_ = 0;
    QString holderHost_, holderUser_;
    bool holderEmpty_ = false;
    bool sharedLikeANewFile_ = false;
    bool cannotTakeOver_ = false;
};

} // namespace store
