// SPDX-License-Identifier: GPL-3.0-or-later
// What the store does when the system answers as only real shares do, injected through the
// store's table of system calls on a clock the tests move: ACLs and modes a share refuses, a
// collision answered with EIO, ESTALE, a lock that cannot be removed, a save that outlasts the
// stale time, two copies taking over one abandoned lock, a heartbeat that stalled, and a share
// that has dropped leaving its mount point empty.

#include "book/RankingBook.h"
#include "os/Acl.h"
#include "os/Lock.h"
#include "os/System.h"
#include "store/XlsxTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace store {
namespace {

using test::readFile;
using test::writeFile;

constexpr long kFuseType = 0x65735546;

// A clock that moves only when the code under test waits or a scripted call takes time.
class ScriptedTime : public LockTime {
  public:
    qint64 nowMs() override { return now; }
    void waitMs(int ms) override {
        now += ms;
        if (onWait)
            onWait(ms);
    }
    qint64 now = 1000000;
    std::function<void(int)> onWait;
};

// The store's system calls for one test: entries replaced here answer through `hook`, which
// sees the call's name and path or descriptor and may answer in its place (returning true
// with the result and errno set) or let the real call run.
struct Faults {
    struct Call {
        const char* name;
        QByteArray path; // the path, or the file behind the descriptor
        int fd = -1;
    };
    std::function<bool(const Call&, long* result)> hook;

    Faults() : saved_(os::calls()) {
        current() = this;
        os::Calls& c = os::calls();
        c.open = [](const char* path, int flags, mode_t mode) {
            long r = 0;
            if (intercept({"open", path}, &r))
                return int(r);
            return os::systemCalls().open(path, flags, mode);
        };
        c.pwrite = [](int fd, const void* data, size_t size, off_t offset) {
            long r = 0;
            if (intercept({"pwrite", pathOf(fd), fd}, &r))
                return ssize_t(r);
            return os::systemCalls().pwrite(fd, data, size, offset);
        };
        c.read = [](int fd, void* data, size_t size) {
            long r = 0;
            if (intercept({"read", pathOf(fd), fd}, &r))
                return ssize_t(r);
            return os::systemCalls().read(fd, data, size);
        };
        c.rename = [](const char* from, const char* to) {
            long r = 0;
            if (intercept({"rename", to}, &r))
                return int(r);
            return os::systemCalls().rename(from, to);
        };
        c.unlink = [](const char* path) {
            long r = 0;
            if (intercept({"unlink", path}, &r))
                return int(r);
            return os::systemCalls().unlink(path);
        };
        c.fsetxattr = [](int fd, const char* name, const void* value, size_t size, int flags) {
            long r = 0;
            if (intercept({"fsetxattr", pathOf(fd), fd}, &r))
                return int(r);
            return os::systemCalls().fsetxattr(fd, name, value, size, flags);
        };
        c.fgetxattr = [](int fd, const char* name, void* value, size_t size) {
            long r = 0;
            if (intercept({"fgetxattr", pathOf(fd), fd}, &r)) {
                // An ACL that names one more user than the owner, group and others.
                const acl::List list{{acl::UserObj, 6},
                                     {acl::User, 6, 4242},
                                     {acl::GroupObj, 6},
                                     {acl::Mask, 6},
                                     {acl::Other, 4}};
                std::vector<unsigned char> bytes{2, 0, 0, 0}; // version 2, little-endian
                const auto put = [&](std::uint32_t v, int n) {
                    for (int i = 0; i < n; ++i)
                        bytes.push_back((unsigned char)(v >> (8 * i)));
                };
                for (const acl::Entry& e : list)
                    put(e.tag, 2), put(e.perm, 2), put(e.id, 4);
                if (size == 0)
                    return ssize_t(bytes.size());
                if (size < bytes.size()) {
                    errno = ERANGE;
                    return ssize_t(-1);
                }
                std::memcpy(value, bytes.data(), bytes.size());
                return ssize_t(bytes.size());
            }
            return os::systemCalls().fgetxattr(fd, name, value, size);
        };
        c.fstatfs = [](int fd, struct statfs* status) {
            long r = 0;
            if (intercept({"fstatfs", pathOf(fd), fd}, &r)) {
                *status = {};
                status->f_type = r;
                return 0;
            }
            return os::systemCalls().fstatfs(fd, status);
        };
        c.statfs = [](const char* path, struct statfs* status) {
            long r = 0;
            if (intercept({"statfs", path}, &r)) {
                *status = {};
                status->f_type = r;
                return 0;
            }
            return os::systemCalls().statfs(path, status);
        };
    }
    ~Faults() {
        os::calls() = saved_;
        current() = nullptr;
    }
    Faults(const Faults&) = delete;
    Faults& operator=(const Faults&) = delete;

    static bool intercept(const Call& call, long* result) {
        Faults* f = current();
        return f && f->hook && f->hook(call, result);
    }
    static QByteArray pathOf(int fd) {
        char target[4096] = {};
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        return n > 0 ? QByteArray(target, int(n)) : QByteArray();
    }
    static Faults*& current() {
        static Faults* faults = nullptr;
        return faults;
    }

  private:
    os::Calls saved_;
};

bool fail(long* result, int error) {
    errno = error;
    *result = -1;
    return true;
}

void registerTaro(Sheet& s) {
    s.setText(2, 7, "たろう"), s.setNumber(2, 8, 250);
}

bool isTemporary(const QByteArray& path) {
    return QFileInfo(QFile::decodeName(path)).fileName().startsWith('.');
}

// A share that takes no ACL or mode change saves all the same, with the bits that give no one
// more than before; on this computer's own file systems the same refusal stops the save.
TEST(SystemFaults, AShareThatRefusesAclsSavesWithTheModeItCanSet) {
    for (const int refusal : {EPERM, ENOTSUP, EIO}) {
        for (const bool share : {true, false}) {
            SCOPED_TRACE(std::string(std::strerror(refusal)) + (share ? " on a share" : " here"));
            QTemporaryDir dir;
            const QString path = dir.filePath("ranking.xlsx");
            ASSERT_TRUE(RankingBook(path).modify(registerTaro, 0).ok());
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
            const QByteArray before = readFile(path);
            Faults faults;
            faults.hook = [&](const Faults::Call& call, long* r) {
                if (!std::strcmp(call.name, "fstatfs") && share) {
                    *r = kFuseType;
                    return true;
                }
                if (!std::strcmp(call.name, "fgetxattr") && call.path.endsWith("ranking.xlsx"))
                    return true; // the old workbook has an ACL
                if (!std::strcmp(call.name, "fsetxattr"))
                    return fail(r, refusal);
                return false;
            };
            const Outcome o = RankingBook(path).modify(
                [](Sheet& s) { s.setText(3, 7, "はなこ"), s.setNumber(3, 8, 100); }, 0);
            EXPECT_EQ(o.ok(), share) << o.detail.toStdString();
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
            if (share) {
                EXPECT_NE(readFile(path), before);
                EXPECT_EQ(st.st_mode & 0777, 0664u) << "owner, group and others as in the ACL";
            } else {
                EXPECT_EQ(readFile(path), before);
            }
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
                << "no temporary file and no lock left";
        }
    }
}

// Errors that only shares give at the lock: Samba through smbnetfs answers a collision with
// EIO, NFS a stale handle with ESTALE, and a share that keeps open files refuses to delete one.
TEST(SystemFaults, ShareErrorsAtTheLockAreRetriedToldOrLeftAsTheReleasedMark) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    ASSERT_TRUE(RankingBook(path).open(0).ok());
    const QString lockPath = RankingBook(path).lockPath();
    const QByteArray lockName = QFile::encodeName(lockPath);

    {
        SCOPED_TRACE("EIO twice, then the lock is free");
        ScriptedTime time;
        int collisions = 2;
        Faults faults;
        faults.hook = [&](const Faults::Call& call, long* r) {
            return !std::strcmp(call.name, "open") && call.path == lockName && collisions-- > 0 &&
                   fail(r, EIO);
        };
        EXPECT_TRUE(RankingBook(path, time).modify(registerTaro, 1000).ok());
    }
    {
        SCOPED_TRACE("ESTALE for as long as the player waits");
        ScriptedTime time;
        Faults faults;
        faults.hook = [&](const Faults::Call& call, long* r) {
            return !std::strcmp(call.name, "open") && call.path == lockName && fail(r, ESTALE);
        };
        EXPECT_EQ(RankingBook(path, time).modify(registerTaro, 1000).reason, Reason::LockTryAgain);
    }
    {
        SCOPED_TRACE("EBUSY at the removal");
        ScriptedTime time;
        Faults faults;
        faults.hook = [&](const Faults::Call& call, long* r) {
            return !std::strcmp(call.name, "unlink") && call.path == lockName && fail(r, EBUSY);
        };
        EXPECT_TRUE(
            RankingBook(path, time).modify([](Sheet& s) { s.setText(3, 7, "じろう"); }, 0).ok());
        EXPECT_EQ(readFile(lockPath), Lock::releasedMark());
        const qint64 before = time.now;
        EXPECT_TRUE(
            RankingBook(path, time).modify([](Sheet& s) { s.setText(4, 7, "さぶろう"); }, 0).ok());
        EXPECT_EQ(time.now - before, Lock::kSettleMs) << "taken at once";
    }
}

// A save on a slow share may take far longer than the time after which a lock that does not
// change counts as abandoned: its holder keeps it fresh as it reads and writes, so a copy
// watching it meanwhile never takes it over.
TEST(SystemFaults, ASaveOfAnyLengthKeepsItsLockWhileItsHolderRuns) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    ASSERT_TRUE(RankingBook(path)
                    .modify(
                        [](Sheet& s) {
                            for (int row = 10; row < 3000; ++row)
                                s.setText(row, 1, QString::number(row * 7919).repeated(20));
                        },
                        0)
                    .ok());
    const QString lockPath = RankingBook(path).lockPath();
    ScriptedTime time;
    Lock watcher(lockPath, time);
    LockWatch watch;
    int pieces = 0, takenOver = 0;
    Faults faults;
    faults.hook = [&](const Faults::Call& call, long*) {
        // Every piece read or written takes five seconds, and the watcher looks each time.
        if ((!std::strcmp(call.name, "read") || !std::strcmp(call.name, "pwrite")) &&
            call.path.contains("ranking.xlsx") && !call.path.endsWith(".lock")) {
            time.now += 5000;
            ++pieces;
            Faults* self = Faults::current();
            Faults::current() = nullptr; // the watcher's own calls are not slow
            if (watcher.acquire(0, watch) == Lock::Result::Held)
                ++takenOver;
            Faults::current() = self;
        }
        return false;
    };
    const Outcome o = RankingBook(path, time).modify(registerTaro, 0);
    EXPECT_TRUE(o.ok()) << o.detail.toStdString();
    EXPECT_GT(qint64(pieces) * 5000, 4 * Lock::kStaleMs) << "the save outlasted the stale time";
    EXPECT_EQ(takenOver, 0);
}

// Several copies may find one abandoned lock at the same moment; each writes its own contents
// in place, waits, and reads them back: only the one whose contents are there holds it.
TEST(SystemFaults, OfCopiesTakingOverOneAbandonedLockOnlyTheLastWriterHoldsIt) {
    QTemporaryDir dir;
    const QString lockPath = dir.filePath("ranking.xlsx.lock");
    writeFile(lockPath, "WAKUMOKO-LOCK\ntoken=abandoned\nhost=pc-09\n");
    ScriptedTime time;
    Lock first(lockPath, time), second(lockPath, time);
    LockWatch firstWatch, secondWatch;
    ASSERT_EQ(first.acquire(0, firstWatch), Lock::Result::Busy);
    ASSERT_EQ(second.acquire(0, secondWatch), Lock::Result::Busy);
    time.now += Lock::kStaleMs;

    // The second copy looks while the first one settles: the lock is no longer the one it
    // watched, so it waits on; then a third copy that had read it earlier writes over it.
    Lock::Result secondResult = Lock::Result::Held;
    bool settled = false;
    time.onWait = [&](int ms) {
        if (ms != Lock::kSettleMs || settled)
            return;
        settled = true;
        secondResult = second.acquire(0, secondWatch);
        writeFile(lockPath, "WAKUMOKO-LOCK\ntoken=third\nhost=pc-03\n");
    };
    EXPECT_EQ(first.acquire(0, firstWatch), Lock::Result::Busy);
    EXPECT_EQ(secondResult, Lock::Result::Busy);
    EXPECT_FALSE(first.held());
    EXPECT_EQ(readFile(lockPath), QByteArray("WAKUMOKO-LOCK\ntoken=third\nhost=pc-03\n"));

    // A copy that found the lock abandoned reads it once more before writing: another copy's
    // takeover that landed in between sends it back to waiting.
    const QByteArray lockName = QFile::encodeName(lockPath);
    const QByteArray taken = "WAKUMOKO-LOCK\ntoken=fourth\nhost=pc-04\n";
    ASSERT_EQ(second.acquire(0, secondWatch), Lock::Result::Busy); // the third's lock, watched
    time.now += Lock::kStaleMs;
    int opens = 0;
    Faults faults;
    faults.hook = [&](const Faults::Call& call, long*) {
        // Its opens: the creation that finds the lock there, the read that finds it
        // abandoned, then the read before writing.
        if (!std::strcmp(call.name, "open") && call.path == lockName && ++opens == 3)
            writeFile(lockPath, taken);
        return false;
    };
    EXPECT_EQ(second.acquire(0, secondWatch), Lock::Result::Busy);
    EXPECT_EQ(readFile(lockPath), taken);
}

// A heartbeat that took longer than half the stale time to write (a computer that froze, a
// write stuck on the network) proves nothing about the time since: the holder starts again
// instead of renaming on the strength of it.
TEST(SystemFaults, AHeartbeatThatStalledIsNotTrustedForTheRename) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    ASSERT_TRUE(RankingBook(path).open(0).ok());
    const QByteArray lockName = QFile::encodeName(RankingBook(path).lockPath());
    ScriptedTime time;
    int edits = 0;
    bool stalled = false;
    Faults faults;
    faults.hook = [&](const Faults::Call& call, long*) {
        if (edits != 1 || std::strcmp(call.name, "pwrite") != 0)
            return false;
        if (isTemporary(call.path)) {
            time.now += Lock::kRefreshMs; // so that heartbeats fall due
        } else if (call.path == lockName) {
            time.now += Lock::kStaleMs / 2 + 1; // and each of them stalls
            stalled = true;
        }
        return false;
    };
    const QByteArray before = readFile(path);
    bool replacedBeforeTheSecondTry = false;
    const Outcome o = RankingBook(path, time)
                          .modify(
                              [&](Sheet& s) {
                                  if (++edits == 2)
                                      replacedBeforeTheSecondTry = readFile(path) != before;
                                  registerTaro(s);
                              },
                              0);
    EXPECT_TRUE(o.ok()) << o.detail.toStdString();
    EXPECT_TRUE(stalled);
    EXPECT_EQ(edits, 2) << "started again after the stalled heartbeat";
    EXPECT_FALSE(replacedBeforeTheSecondTry);
    EXPECT_NE(readFile(path), before);
}

// On a FUSE share the removal of a file that was read and closed a moment before may find it
// not yet let go of, and the share keeps it under a hidden name in the shared folder: a holder
// that confirmed its lock moments ago removes it without reading it once more.
TEST(SystemFaults, AFreshLockIsRemovedWithoutBeingReadJustBefore) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    const QByteArray lockName = QFile::encodeName(dir.filePath("ranking.xlsx.lock"));
    const QByteArray workbook = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    QStringList calls; // on the lock, and the workbook's rename
    Faults faults;
    faults.hook = [&](const Faults::Call& call, long*) {
        if (call.path == lockName || (call.path == workbook && !std::strcmp(call.name, "rename")))
            calls << QString::fromLatin1(call.name);
        return false;
    };
    ASSERT_TRUE(RankingBook(path).modify(registerTaro, 0).ok());
    const QStringList afterTheSave = calls.mid(calls.lastIndexOf("rename") + 1);
    EXPECT_EQ(afterTheSave, QStringList{"unlink"}) << calls.join(' ').toStdString();
}

// The empty mount point of a share that has dropped stands on this computer's own disk: no
// workbook missing there is replaced by a new one, while a workbook removed on purpose
// from the share itself, or one on a share used for the first time, is made anew.
TEST(SystemFaults, AMissingWorkbookOnADroppedShareIsNeverReplacedByANewOne) {
    QTemporaryDir dir, data;
    const QString share = dir.filePath("share");
    ASSERT_TRUE(QDir().mkpath(share));
    const QString path = share + "/ランキング.xlsx";
    const QByteArray shareName = QFile::encodeName(share);
    long folderType = kFuseType;
    Faults faults;
    faults.hook = [&](const Faults::Call& call, long* r) {
        if (!std::strcmp(call.name, "statfs") && call.path == shareName) {
            *r = folderType;
            return true;
        }
        return false;
    };
    const auto book = [&] {
        RankingBook b(path);
        b.setMemoryFolder(data.path());
        return b;
    };
    ASSERT_TRUE(book().modify(registerTaro, 0).ok()) << "a share's first workbook";

    ASSERT_TRUE(QFile::remove(path));
    folderType = 0xEF53; // the share has dropped: its mount point is on the local disk
    for (const Outcome& o :
         {book().open(0), book().modify(registerTaro, 0), book().read([](const Sheet&) {})})
        EXPECT_EQ(o.reason, Reason::ShareUnreachable);
    EXPECT_FALSE(QFileInfo::exists(path));
    RankingBook another(share + "/もうひとつ.xlsx");
    another.setMemoryFolder(data.path());
    EXPECT_EQ(another.open(0).reason, Reason::ShareUnreachable) << "nor any other workbook there";

    folderType = kFuseType; // back, and the teacher had removed the workbook
    EXPECT_TRUE(book().open(0).ok());
    EXPECT_TRUE(QFileInfo::exists(path));
}

} // namespace
} // namespace store
