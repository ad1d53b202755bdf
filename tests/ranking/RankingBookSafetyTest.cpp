// The workbook under real file-system trouble: a file-size limit that stops the save part way,
// one workbook reached through a link, a folder shared by a group of users, and the messages
// that say what happened.

#include "ranking/Corner.h"
#include "ranking/RankingBook.h"
#include "ranking/XlsxTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ranking {
namespace {

using test::readFile;
using test::snapshot;

// Carries a child's result back to the test. After the fork the two processes share no memory, so
// the kind travels as the exit status and the message through a pipe.
struct ChildOutcome {
    Outcome::Kind kind = Outcome::Kind::Ok;
    QString message;
};

// Runs `operation` in a child process whose files may not grow beyond `limitBytes`, as on a
// nearly full disk: writes past the limit fail with EFBIG (SIGXFSZ is ignored).
// With `killAtLimit`, the first write past the limit kills the child instead (SIGXFSZ), as if
// the game were killed in the middle of a save.
ChildOutcome runWithFileSizeLimit(rlim_t limitBytes, const std::function<Outcome()>& operation,
                                  bool killAtLimit = false) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {Outcome::Kind::WriteFailed, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        // Set in the child alone, before the limit takes effect, so the test process keeps its own
        // handling of the signal.
        std::signal(SIGXFSZ, killAtLimit ? SIG_DFL : SIG_IGN);
        // Soft and hard limit are equal. The limit applies to regular files and not to pipes, so
        // the message below still gets through.
        const rlimit limit{limitBytes, limitBytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Outcome outcome = operation();
        const QByteArray message = outcome.message.toUtf8();
        // A failed write loses only the message, as the kind goes by exit status, which holds 0 to
        // 255. _exit then skips destructors and exit handlers, which belong to the parent: the
        // child has copies of its objects and must not clean up for it.
        [[maybe_unused]] ssize_t n = ::write(pipeFds[1], message.constData(), message.size());
        ::_exit(int(outcome.kind));
    }
    ::close(pipeFds[1]);
    QByteArray message;
    char buffer[4096];
    // read returns 0 only once every write end is closed, hence the close above. Draining the pipe
    // before waitpid keeps a child with a long message from blocking on a full pipe while the
    // parent waits for it.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status to turn into a kind. Only SIGXFSZ gives
    // "killed", so a crash of another sort cannot pass for the intended one.
    if (!WIFEXITED(status))
        return {Outcome::Kind::WriteFailed, WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ
                                                ? "killed"
                                                : "child did not exit"};
    return {Outcome::Kind(WEXITSTATUS(status)), QString::fromUtf8(message)};
}

// One fixed entry for row 2, shared by the tests so that a trial save on a copy and the real save
// write the same cells.
void registerTaro(Sheet& s) {
    s.setText(2, 7, "たろう"), s.setNumber(2, 8, 250), s.setText(2, 9, "はやい！");
}

TEST(RankingBookFileSizeLimit, AStoppedSaveLeavesTheWorkbookByteIdenticalAndSaysSo) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    ASSERT_TRUE(RankingBook(path).modify([](Sheet& s) { s.setText(2, 2, "もぐら"); }, 0).ok());
    const QByteArray original = readFile(path);
    // How big the registration makes the file, found on a copy.
    const QString copy = dir.filePath("copy/ranking.xlsx");
    // QFile::copy does not create folders, so the target's folder has to exist first.
    QDir(dir.path()).mkdir("copy");
    ASSERT_TRUE(QFile::copy(path, copy));
    ASSERT_TRUE(RankingBook(copy).modify(registerTaro, 0).ok());
    const rlim_t full = rlim_t(QFileInfo(copy).size());
    // Removed before the snapshot, so that the trial leaves no trace in what the later comparisons
    // expect.
    QDir(dir.filePath("copy")).removeRecursively();
    const auto before = snapshot(dir.path());

    // Stops the save early, midway and one byte short of the end. With a finished size of 9000 the
    // limits would be 200, 4500 and 8999.
    for (const rlim_t limit : {rlim_t(200), full / 2, full - 1}) {
        SCOPED_TRACE(limit);
        const ChildOutcome o =
            runWithFileSizeLimit(limit, [&] { return RankingBook(path).modify(registerTaro, 0); });
        EXPECT_EQ(o.kind, Outcome::Kind::WriteFailed);
        EXPECT_TRUE(o.message.contains(QStringLiteral("ファイルの大きさの上限")))
            << o.message.toStdString();
        EXPECT_TRUE(o.message.contains(QDir::toNativeSeparators(path)));
        EXPECT_EQ(readFile(path), original);
        EXPECT_EQ(snapshot(dir.path()), before) << "no temporary or lock file left";
    }
    // A file may reach the limit exactly, so the full size is enough. This shows that the failures
    // above came from the limit and that they did not block a later save.
    const ChildOutcome fits =
        runWithFileSizeLimit(full, [&] { return RankingBook(path).modify(registerTaro, 0); });
    EXPECT_EQ(fits.kind, Outcome::Kind::Ok) << fits.message.toStdString();
}

TEST(RankingBookFileSizeLimit, AGameKilledWhileSavingLeavesTheWorkbookAndTheNextSaveCleansUp) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    ASSERT_TRUE(RankingBook(path).modify([](Sheet& s) { s.setText(2, 2, "もぐら"); }, 0).ok());
    const QByteArray original = readFile(path);

    const ChildOutcome killed = runWithFileSizeLimit(
        1000, [&] { return RankingBook(path).modify(registerTaro, 0); }, true);
    // Fatal, because the checks below mean nothing unless the save really died at the limit.
    ASSERT_EQ(killed.message, "killed");
    EXPECT_EQ(readFile(path), original);

    // The dead copy's lock and half-written file do not stand in the way of the next one.
    ASSERT_TRUE(RankingBook(path).modify(registerTaro, 0).ok());
    // Hidden files are listed too, so a leftover with a leading dot would also show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ranking.xlsx"});
}

TEST(RankingBookFileSizeLimit, AFreshWorkbookThatCannotBeWrittenCompletelyIsNotCreated) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    const ChildOutcome o = runWithFileSizeLimit(1000, [&] { return RankingBook(path).open(0); });
    EXPECT_EQ(o.kind, Outcome::Kind::WriteFailed);
    EXPECT_TRUE(o.message.contains(QDir::toNativeSeparators(path))) << o.message.toStdString();
    // Without NoDotAndDotDot the folder would never count as empty, and without Hidden a dot file
    // would be missed.
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << "neither a partial workbook nor a temporary file";
}

TEST(RankingBookLinks, EveryPathToOneWorkbookSharesItsLockAndALinkStaysALink) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("a");
    QDir(dir.path()).mkpath("b/c");
    const QString real = dir.filePath("a/ranking.xlsx");
    ASSERT_TRUE(RankingBook(real).open(0).ok());
    const QString link = dir.filePath("b/link.xlsx");
    ASSERT_TRUE(QFile::link(real, link));
    // Climbs from b/c through b to the temporary folder, then down into a, which is why b/c has to
    // exist on disk.
    const QString dotted = dir.filePath("b/c/../../a/ranking.xlsx");

    for (const QString& p : {link, dotted})
        EXPECT_EQ(RankingBook(p).lockPath(), RankingBook(real).lockPath()) << p.toStdString();
    QLockFile held(RankingBook(real).lockPath());
    ASSERT_TRUE(held.tryLock(0));
    // The lock was taken through the real path, so a busy result through the link proves that both
    // use the same one.
    EXPECT_EQ(RankingBook(link).modify(registerTaro, 0).kind, Outcome::Kind::LockBusy);
    held.unlock();

    ASSERT_TRUE(RankingBook(link).modify(registerTaro, 0).ok());
    // A save that renamed its new file over the link would leave a plain file here and the real
    // workbook unchanged.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    QString name;
    ASSERT_TRUE(RankingBook(real).read([&](const Sheet& s) { name = s.text(2, 7); }).ok());
    EXPECT_EQ(name, "たろう");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("b/link.xlsx.lock")));
}

TEST(RankingBookLinks, ALinkToAMissingFileSaysTheFileIsMissingAndCreatesNothing) {
    QTemporaryDir dir;
    const QString link = dir.filePath("link.xlsx");
    ASSERT_TRUE(QFile::link(dir.filePath("gone/ranking.xlsx"), link));
    const auto before = snapshot(dir.path());
    RankingBook book(link);
    // The braces run all three calls, left to right, before the first check, so each has to report
    // the missing file by itself, even after an earlier failure.
    for (const Outcome& o :
         {book.open(0), book.modify(registerTaro, 0), book.read([](const Sheet&) {})}) {
        EXPECT_FALSE(o.ok());
        EXPECT_TRUE(o.message.contains(QStringLiteral("見つかりません")))
            << o.message.toStdString();
        EXPECT_TRUE(o.message.contains(QDir::toNativeSeparators(link)));
    }
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(RankingBookMessages, ALockHeldOnThisComputerSaysSo) {
    QTemporaryDir dir;
    RankingBook book(dir.filePath("ranking.xlsx"));
    ASSERT_TRUE(book.open(0).ok());
    // QLockFile records the holder's host name, and the holder here is this very process, so the
    // message can tell that the lock is local.
    QLockFile held(book.lockPath());
    ASSERT_TRUE(held.tryLock(0));
    const Outcome o = book.modify(registerTaro, 0);
    EXPECT_EQ(o.kind, Outcome::Kind::LockBusy);
    EXPECT_TRUE(o.message.contains(QStringLiteral("このパソコン"))) << o.message.toStdString();
}

// Users of a computer lab who share the workbook through a group. Needs root to act as them.
class RankingBookGroupSharing : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running. The chown below and the change
        // of user both need root.
        if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
            GTEST_SKIP() << "needs root and setpriv to act as other users";
        // A folder every user can write in, as on a lab's shared drive.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        path = dir.filePath("ranking.xlsx");
        ASSERT_TRUE(RankingBook(path).open(0).ok());
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 1001, 2000), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
    }

    // Registers one entry as user `uid` with the supplementary groups given ("" for none).
    QProcess::ExitStatus registerAs(int uid, const QString& groups, const QString& name, int score,
                                    int* exitCode, QString* errors) {
        QProcess p;
        // The primary group equals the user's own number, so a file the user creates would
        // normally belong to group 1002, say, and not to 2000. Group 2000 comes only as a
        // supplementary group.
        QStringList args = {"--reuid=" + QString::number(uid), "--regid=" + QString::number(uid)};
        args << (groups.isEmpty() ? QStringLiteral("--clear-groups") : "--groups=" + groups);
        args << "env"
             << "HOME=/tmp" << TOOL_ranking_register << path << "renda" << name
             << QString::number(score);
        p.start("setpriv", args);
        // Waits at most a minute. Callers check for a normal exit first, since the exit code means
        // nothing after a crash.
        p.waitForFinished(60000);
        *exitCode = p.exitCode();
        *errors = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus();
    }

    struct stat status() const {
        // Zeroed first, so a failed stat gives group and mode 0 and the comparisons with 2000 and
        // 0664 fail.
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st;
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(RankingBookGroupSharing, MembersRegisterInTurnAndTheFileKeepsItsGroupAndMode) {
    int code = -1;
    QString errors;
    // User 1001 has to save after 1002 has, and the reverse, so a save that took the file away
    // from the group would stop the next member.
    for (const auto& [uid, name, score] :
         {std::tuple{1002, "にばん", 20}, std::tuple{1001, "いちばん", 30},
          std::tuple{1002, "さんばん", 10}}) {
        ASSERT_EQ(registerAs(uid, "2000", name, score, &code, &errors), QProcess::NormalExit);
        EXPECT_EQ(code, 0) << uid << ": " << errors.toStdString();
        EXPECT_EQ(status().st_gid, 2000u);
        EXPECT_EQ(status().st_mode & 07777, 0664u);
    }
    QStringList names;
    ASSERT_TRUE(RankingBook(path)
                    .read([&](const Sheet& s) {
                        for (int row = 2; row <= 4; ++row)
                            names << s.text(row, 7);
                    })
                    .ok());
    // Ordered by score, 30, 20, 10, and not by time of entry, which was 20, 30, 10.
    EXPECT_EQ(names, (QStringList{"いちばん", "にばん", "さんばん"}));
}

TEST_F(RankingBookGroupSharing, AUserOutsideTheGroupIsToldInsteadOfLockingTheOthersOut) {
    // Everyone may now write the file, so its mode cannot be what stops the outsider; only the
    // group is left as the reason.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    const QByteArray before = readFile(path);
    int code = -1;
    QString errors;
    ASSERT_EQ(registerAs(1003, "", "よそもの", 5, &code, &errors), QProcess::NormalExit);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("グループ"))) << errors.toStdString();
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(status().st_gid, 2000u);
    // An unchanged owner shows that no file made by user 1003 took the workbook's place.
    EXPECT_EQ(status().st_uid, 1001u);
}

} // namespace
} // namespace ranking
