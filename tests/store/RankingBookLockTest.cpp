// SPDX-License-Identifier: GPL-3.0-or-later
// The lock between copies of the game, on a clock the tests move: when a lock counts as
// abandoned, how its holder keeps it, what a copy whose lock was taken over does, names that
// fit beside long workbook names, and a spreadsheet application's owner file.

#include "book/RankingBook.h"
#include "os/Lock.h"
#include "os/OwnerFiles.h"
#include "store/XlsxTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace store {
namespace {

using test::readFile;
using test::snapshot;
using test::writeFile;

// A clock that moves only when the code under test waits; `onWait` plays what happens
// meanwhile (another copy working, a file being replaced).
class ScriptedTime : public LockTime {
  public:
    qint64 nowMs() override { return now; }
    // Passes no real time: the wait only moves `now`, so a test can play a minute of retries at
    // once. The hook runs after the clock has moved, so it gets the time at the end of the wait,
    // and what it writes is there before the waiting code looks again.
    void waitMs(int ms) override {
        now += ms;
        ++waits;
        if (onWait)
            onWait(now);
    }
    // Tests measure with differences from a reading taken at the start, but the damaged-workbook
    // test below subtracts this literal itself, so the two must be changed together.
    qint64 now = 1000000;
    int waits = 0;
    std::function<void(qint64)> onWait;
};

// The name goes into row 2, column 7, the cell that rendaFirst and the read callbacks below look
// at.
void registerTaro(Sheet& s) {
    s.setText(2, 7, "たろう"), s.setNumber(2, 8, 250);
}

// Reads through a RankingBook of its own on the real clock, so it reports what is on disk and
// leaves a test's scripted time alone. After a failed read the name stays empty and the
// expectation records the failure.
QString rendaFirst(const QString& path) {
    QString name;
    EXPECT_TRUE(RankingBook(path).read([&](const Sheet& s) { name = s.text(2, 7); }).ok());
    return name;
}

// Another copy's lock as it would write it: the same shape, another host.
QByteArray foreignLock(int beat) {
    // The beat is padded to ten digits, so foreignLock(3) ends in "beat=0000000003". Two beats of
    // one holder thus differ in their digits but not in the length of the file.
    return "WAKUMOKO-LOCK\ntoken=0123456789abcdef0123456789abcdef\nhost=pc-07\nboot=x\npidns=x\n"
           "pid=4242\nuser=hanako\ntime=2026-12-14T10:00:00Z\nbeat=" +
           QByteArray::number(beat).rightJustified(10, '0') + "\n";
}

// Puts a lock file beside a finished workbook and retries the same registration until it succeeds
// or 30 tries of two seconds, one minute, are used up. One `book` serves all the tries, so a stale
// time longer than a single call's wait can be reached only by watching across calls.
TEST(RankingBookLock, AnotherCopysLockIsTakenOverOnlyAfterStandingStillWhileWatched) {
    const struct {
        const char* label;
        QByteArray contents;
        bool holderKeepsItFresh;
        qint64 takenAfterMs; // -1: never within the test's minute
        Reason whileBusy;
    } cases[] = {
        {"abandoned by another computer", foreignLock(0), false, Lock::kStaleMs,
         Reason::LockBusyElsewhere},
        {"kept fresh by its holder", foreignLock(0), true, -1, Reason::LockBusyElsewhere},
        {"empty: its creator died", "", false, Lock::kEmptyStaleMs, Reason::LockStarting},
        {"released where it could not be deleted", Lock::releasedMark(), false, 0, Reason::None},
        {"another program's lock", "12345\nother\nhost\n", false, Lock::kStaleMs,
         Reason::LockBusyElsewhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString path = dir.filePath("ranking.xlsx");
        ScriptedTime time;
        RankingBook book(path, time);
        // Creates the workbook while no lock stands in the way. The lock under test is placed
        // afterwards.
        ASSERT_TRUE(book.open(0).ok());
        writeFile(book.lockPath(), c.contents);
        int beat = 0;
        if (c.holderKeepsItFresh)
            time.onWait = [&](qint64 now) {
                // The holder writes only when the clock lands exactly on a multiple of kRefreshMs,
                // so the waits of the code under test must step onto those values for the lock to
                // stay fresh.
                if (now % Lock::kRefreshMs == 0)
                    writeFile(book.lockPath(), foreignLock(++beat));
            };
        const qint64 start = time.now;
        // The player's retries: each waits the usual two seconds.
        Outcome o;
        // The assignment in the condition keeps the last outcome in `o`. A successful try ends the
        // loop before the body, so `whileBusy` is compared with failed tries only. In the released
        // case, where it is None, one failed try is already an error.
        for (int retry = 0; retry < 30 && !(o = book.modify(registerTaro)).ok(); ++retry) {
            EXPECT_EQ(o.kind, Outcome::Kind::LockBusy);
            EXPECT_EQ(o.reason, c.whileBusy) << o.detail.toStdString();
        }
        if (c.takenAfterMs < 0) {
            EXPECT_FALSE(o.ok());
            // `beat` counts what the hook wrote, so this demands the holder's latest lock, byte
            // for byte: the waiting copy has neither replaced nor removed it.
            EXPECT_EQ(readFile(book.lockPath()), foreignLock(beat));
            EXPECT_EQ(rendaFirst(path), "");
            continue;
        }
        ASSERT_TRUE(o.ok()) << o.detail.toStdString();
        // The lower bound catches a lock taken too early. The upper one leaves room for one more
        // call's wait, since polling and settling also move the clock.
        EXPECT_GE(time.now - start, c.takenAfterMs);
        EXPECT_LE(time.now - start, c.takenAfterMs + RankingBook::kDefaultLockWaitMs);
        EXPECT_EQ(rendaFirst(path), "たろう");
        // Hidden entries are listed too, so a lock or temporary file left behind by the takeover
        // would show.
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"ranking.xlsx"});
    }
}

TEST(RankingBookLock, ALockOfAProcessGoneFromThisComputerIsFreeAtOnce) {
    QTemporaryDir dir;
    const QString lockPath = dir.filePath("ranking.xlsx.lock");
    // The child leaves through _exit, which runs no destructors or exit handlers, so its lock file
    // stays on disk as after a crash. Exit code 0 tells the parent that the lock was really held.
    const pid_t child = ::fork();
    if (child == 0) {
        auto* lock = new Lock(lockPath, LockTime::system()); // never released: the copy dies
        LockWatch watch;
        ::_exit(lock->acquire(0, watch) == Lock::Result::Held ? 0 : 1);
    }
    int status = 0;
    // The child has to be reaped before its lock is judged: until waitpid collects it, a finished
    // process is a zombie that still occupies its pid.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(lockPath));

    ScriptedTime time;
    const qint64 start = time.now;
    Lock lock(lockPath, time);
    LockWatch watch;
    EXPECT_EQ(lock.acquire(0, watch), Lock::Result::Held);
    // An exact value can be demanded because this clock moves only through the lock's own waits.
    // Any watching for staleness would add to the sum.
    EXPECT_EQ(time.now - start, Lock::kSettleMs) << "taken at once, then settled";
}

TEST(RankingBookLock, AHolderWhoseLockWasTakenOverNeitherDeletesItNorReplacesTheWorkbook) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    ASSERT_TRUE(RankingBook(path).open(0).ok());
    const QByteArray before = readFile(path);
    ScriptedTime time;
    RankingBook book(path, time);
    // The holder stalls in the middle; another computer takes the lock over meanwhile.
    int edits = 0;
    // The edit runs while the book holds its lock and before the save, so writing another token
    // into the lock file here plays a takeover at the worst moment. The outcome must be a busy
    // lock, with the edit not run a second time on its own.
    const Outcome o = book.modify(
        [&](Sheet& s) {
            ++edits;
            registerTaro(s);
            writeFile(book.lockPath(), foreignLock(1));
        },
        0);
    EXPECT_EQ(o.kind, Outcome::Kind::LockBusy);
    EXPECT_EQ(o.reason, Reason::LockTakenOver);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(readFile(book.lockPath()), foreignLock(1));

    // Two locks on one file: only the one whose token is in it holds it.
    ScriptedTime clock;
    // Both objects name the same file and share one clock, so a wait by `second` also ages the
    // lock of `first`. `watchSecond` is passed to each of its tries and holds what has been seen
    // so far.
    Lock first(dir.filePath("x.lock"), clock), second(dir.filePath("x.lock"), clock);
    LockWatch watchFirst, watchSecond;
    ASSERT_EQ(first.acquire(0, watchFirst), Lock::Result::Held);
    // One poll short of the stale time is still too early.
    EXPECT_EQ(second.acquire(Lock::kStaleMs - Lock::kPollMs, watchSecond), Lock::Result::Busy);
    // Time passes while nobody is looking, then the holder beats, which changes the contents of
    // the file.
    clock.now += Lock::kRefreshMs;
    EXPECT_TRUE(first.beat());
    // By now the lock has stood for two waits of kStaleMs - kPollMs plus kRefreshMs, yet it is
    // still busy, because the beat in between made the count start again. In the next call no beat
    // comes, and a full kStaleMs is enough.
    EXPECT_EQ(second.acquire(Lock::kStaleMs - Lock::kPollMs, watchSecond), Lock::Result::Busy);
    EXPECT_EQ(second.acquire(Lock::kStaleMs, watchSecond), Lock::Result::Held);
    EXPECT_FALSE(first.stillMine());
    EXPECT_FALSE(first.beat());
    // Releasing a lock that was lost counts as success but must leave the file alone, as the next
    // check on `second` shows.
    EXPECT_TRUE(first.release());
    EXPECT_TRUE(second.stillMine());
    EXPECT_TRUE(second.release());
    EXPECT_FALSE(QFile::exists(dir.filePath("x.lock")));
}

TEST(RankingBookLock, NamesBesideTheWorkbookFitWhateverTheWorkbooksName) {
    const QString ra = QString(81, QChar(0x30E9)); // ラ, three bytes each
    // With ".lock" adding 5 bytes to a limit of 255, a name of 250 still fits and one of 251 does
    // not. In the Japanese names `ra` is 243 bytes: "x.xlsx" makes 249, or 254 with the suffix,
    // while two more ラ make 255, or 260. The 70 emoji take 280 bytes by themselves.
    const struct {
        QString name;
        bool shortened;
    } cases[] = {
        {"ranking.xlsx", false}, {QString(250, 'a'), false}, {QString(251, 'a'), true},
        {ra + "x.xlsx", false},  {ra + "ララx.xlsx", true},  {QString("🎮").repeated(70), true},
    };
    for (const auto& c : cases) {
        const QString file = "/lab/" + c.name;
        const QString lock = nameBeside(file, ".lock");
        const QByteArray name = QFile::encodeName(QFileInfo(lock).fileName());
        EXPECT_LE(name.size(), 255) << name.toStdString();
        EXPECT_TRUE(lock.startsWith("/lab/")) << lock.toStdString();
        EXPECT_TRUE(name.endsWith(".lock"));
        // A replacement character would mean that the shortening cut through the bytes of one
        // character.
        EXPECT_FALSE(QFileInfo(lock).fileName().contains(QChar::ReplacementCharacter));
        EXPECT_EQ(lock == file + ".lock", !c.shortened) << name.toStdString();
    }
    // Names differing only at the end get different locks.
    EXPECT_NE(nameBeside("/lab/" + ra + "x.xlsx", ".lock"),
              nameBeside("/lab/" + ra + "y.xlsx", ".lock"));
}

TEST(RankingBookLock, AWorkbookAtTheNameLimitIsSavedOrToldItsNameIsTooLong) {
    QTemporaryDir dir;
    // 255 bytes, as long as a name may be: nothing more fits beside it.
    const QString path = dir.filePath(QString(83, QChar(0x30E9)) + "x.xlsx");
    RankingBook book(path);
    const Outcome o = book.modify(registerTaro, 0);
    // Both results are accepted, but a failure has to carry this reason and no other. Either way
    // the lock must be gone afterwards.
    if (!o.ok()) {
        EXPECT_EQ(o.reason, Reason::NameTooLong) << o.detail.toStdString();
    }
    // The shortened lock name still begins like the workbook's name, so a person can tell which
    // file it belongs to.
    EXPECT_TRUE(QFileInfo(book.lockPath()).fileName().startsWith(QChar(0x30E9)));
    EXPECT_FALSE(QFile::exists(book.lockPath()));
}

TEST(RankingBookLock, APathTheSystemCannotReachIsAnErrorNeverAnEmptyRanking) {
    QTemporaryDir dir;
    QString path = dir.path();
    // Each step adds 201 bytes, with every folder name inside the 255-byte limit, until the whole
    // path is beyond Linux's 4096. The second path in the loop below has the opposite trouble: a
    // short path with one name of 305 bytes.
    while (QFile::encodeName(path).size() < 4200)
        path += "/" + QString(200, 'd');
    path += "/ranking.xlsx";
    for (const QString& p : {path, dir.filePath(QString(300, 'n') + ".xlsx")}) {
        RankingBook book(p);
        const Outcome read = book.read([](const Sheet&) {});
        EXPECT_EQ(read.kind, Outcome::Kind::ReadFailed);
        EXPECT_EQ(read.reason, Reason::NameTooLong);
        // The braced list runs open and then modify before the loop body looks at the first
        // outcome.
        for (const Outcome& o : {book.open(0), book.modify(registerTaro, 0)}) {
            EXPECT_EQ(o.kind, Outcome::Kind::WriteFailed);
            EXPECT_EQ(o.reason, Reason::NameTooLong) << o.detail.toStdString();
        }
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(RankingBookLock, APipeSwappedInForTheWorkbookIsRefusedAndTheLockReleased) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    // Opening a pipe for reading normally blocks until a writer comes, and none does here, so a
    // store that simply opened the path would hang this test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
    RankingBook book(path);
    const Outcome read = book.read([](const Sheet&) {});
    EXPECT_EQ(read.reason, Reason::NotAFile);
    const Outcome o = book.modify(registerTaro, 0);
    EXPECT_EQ(o.reason, Reason::NotAFile);
    EXPECT_FALSE(QFile::exists(book.lockPath()));
}

// A workbook that reads cut short (a share serving a size it cached, or a file caught while
// being replaced) is read again; only the same bytes failing twice are damaged.
TEST(RankingBookLock, AWorkbookIsCalledDamagedOnlyWhenTheSameBytesFailTwice) {
    QTemporaryDir seedDir;
    const QString seed = seedDir.filePath("seed.xlsx");
    ASSERT_TRUE(RankingBook(seed).modify(registerTaro, 0).ok());
    const QByteArray whole = readFile(seed);
    // An xlsx file is a zip archive, whose directory stands at the end, so the first half cannot
    // be read as a workbook.
    const QByteArray cut = whole.left(whole.size() / 2);
    const struct {
        const char* label;
        std::vector<QByteArray> served; // what each read finds, the last one repeating
        Outcome::Kind kind;
        Reason reason;
    } cases[] = {
        {"cut short once", {cut, whole}, Outcome::Kind::Ok, Reason::None},
        {"cut short at changing lengths",
         {cut, whole.left(10), whole},
         Outcome::Kind::Ok,
         Reason::None},
        {"the same cut bytes twice", {cut}, Outcome::Kind::ReadFailed, Reason::Damaged},
        {"different bytes every time",
         {"a", "bb", "ccc", "dddd", "eeeee", "ffffff"},
         Outcome::Kind::ReadFailed,
         Reason::KeptChanging},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString path = dir.filePath("ranking.xlsx");
        writeFile(path, c.served[0]);
        ScriptedTime time;
        size_t read = 0;
        time.onWait = [&](qint64) {
            // Every wait brings the next version and the last one stays. With {cut, whole} the
            // index goes 0, 1, 1; with {cut} alone it is min(1, 0) = 0, so the same bytes are
            // written again.
            read = std::min(read + 1, c.served.size() - 1);
            writeFile(path, c.served[read]);
        };
        QString name;
        const Outcome o =
            RankingBook(path, time).read([&](const Sheet& s) { name = s.text(2, 7); });
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_EQ(o.reason, c.reason) << o.detail.toStdString();
        // The callback must not have run on a failed read, so the name is still empty there.
        EXPECT_EQ(name, c.kind == Outcome::Kind::Ok ? "たろう" : "");
        EXPECT_LE(time.now - 1000000, 2000) << "briefly";
    }
}

TEST(RankingBookLock, AWorkbookASpreadsheetHasOpenIsNotReplaced) {
    // The expected names follow the owner file's fields. In LibreOffice's, the first field is the
    // name, the second stands in when it is empty, and the third is the computer; a backslash
    // keeps a comma inside a field. In Excel's, a length byte comes before the name, as \x07
    // before the seven letters of "teacher", and the long form puts "~$" in place of the name's
    // first two characters.
    const struct {
        const char* label;
        QString ownerFile;
        QByteArray contents;
        QString who;
    } cases[] = {
        {"LibreOffice", ".~lock.ranking.xlsx#",
         ",先生,teacher-pc,14.12.2026 10:00,file:///home/sensei/.config/libreoffice/4;",
         "先生（teacher-pc）"},
        {"LibreOffice, a name of its own with escapes", ".~lock.ranking.xlsx#",
         "Sato\\, Hanako,hanako,pc-01,14.12.2026 10:00,file:///x;", "Sato, Hanako（pc-01）"},
        {"LibreOffice, left empty", ".~lock.ranking.xlsx#", "", ""},
        {"Excel", "~$ranking.xlsx", QByteArray("\x07teacher") + QByteArray(46, ' '), "teacher"},
        {"Excel, a long name", "~$nking.xlsx", QByteArray("\x02tt"), "tt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString path = dir.filePath("ranking.xlsx");
        ASSERT_TRUE(RankingBook(path).open(0).ok());
        writeFile(dir.filePath(c.ownerFile), c.contents);
        // Taken with the owner file already in place, so equality afterwards means that neither it
        // nor the workbook was touched and no lock remains.
        const auto before = snapshot(dir.path());
        bool edited = false;
        const Outcome o = RankingBook(path).modify([&](Sheet&) { edited = true; });
        EXPECT_EQ(o.kind, Outcome::Kind::LockBusy);
        EXPECT_EQ(o.reason, Reason::OpenInSpreadsheet);
        EXPECT_EQ(o.argument, c.who);
        EXPECT_FALSE(edited);
        EXPECT_EQ(snapshot(dir.path()), before);

        // Closing the spreadsheet removes its owner file; the next try goes through.
        QFile::remove(dir.filePath(c.ownerFile));
        EXPECT_TRUE(RankingBook(path).modify(registerTaro, 0).ok());
    }

    // Opened while the entry was being written: the save is held back too.
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    ASSERT_TRUE(RankingBook(path).open(0).ok());
    const QByteArray before = readFile(path);
    // The owner file appears only inside the edit, after the first look for one has passed, so the
    // store has to look again before it replaces the workbook.
    const Outcome o = RankingBook(path).modify(
        [&](Sheet& s) {
            registerTaro(s);
            writeFile(dir.filePath(".~lock.ranking.xlsx#"), ",,pc-02,x,y;");
        },
        0);
    EXPECT_EQ(o.reason, Reason::OpenInSpreadsheet);
    // With both name fields empty the computer stands alone, without the brackets.
    EXPECT_EQ(o.argument, "pc-02");
    EXPECT_EQ(readFile(path), before);
}

} // namespace
} // namespace store
