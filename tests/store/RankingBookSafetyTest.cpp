// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook under real file-system trouble: a file-size limit that stops the save part way,
// one workbook reached through a link (symbolic or hard), a folder shared by a group of users,
// a sticky folder, something else where the lock file belongs, and the messages that say what
// happened.

#include "book/Corner.h"
#include "book/RankingBook.h"
#include "os/Lock.h"
#include "shell/CommandLine.h"
#include "store/XlsxTestSupport.h"

#include <QApplication>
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
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace store {
namespace {

using test::readFile;
using test::snapshot;

// What the parent learns of an operation run in a child. `message` holds the outcome's path and
// detail, or a word from the parent when the child ended without reporting.
struct ChildOutcome {
    Outcome::Kind kind = Outcome::Kind::Ok;
    Reason reason = Reason::None;
    QString message;
};

// How the child process meets SIGXFSZ, the signal of a write past the file-size limit.
enum class AtTheLimit {
    WriteFails,    // ignored by the test: writes past the limit fail with EFBIG
    ChildIsKilled, // the default action, as if the game were killed in the middle of a save
    AsTheProgram,  // the default action, then the program's own start-up
};

// Runs `operation` in a child process whose files may not grow beyond `limitBytes`, as on a
// nearly full disk.
ChildOutcome runWithFileSizeLimit(rlim_t limitBytes, const std::function<Outcome()>& operation,
                                  AtTheLimit atTheLimit = AtTheLimit::WriteFails) {
    // A forked child works on its own copy of memory, so its Outcome has to travel back: the kind
    // as the exit code, the reason and the text through this pipe.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {Outcome::Kind::WriteFailed, Reason::None, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        // Signal handling is inherited across fork, so the child sets it in either case instead of
        // relying on what the test run had. The parent's handling is not affected.
        std::signal(SIGXFSZ, atTheLimit == AtTheLimit::WriteFails ? SIG_IGN : SIG_DFL);
        // Start-up comes after the default action is set, so whatever it does about the signal is
        // what counts from here on.
        if (atTheLimit == AtTheLimit::AsTheProgram)
            shell::setUpApplication(*qApp);
        // Soft and hard limit are the same. Being set after the fork, it binds the child alone,
        // and as it concerns files and not pipes, the report below still gets through.
        const rlimit limit{limitBytes, limitBytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Outcome outcome = operation();
        // The reason stands alone on the first line, because the detail after it may contain line
        // breaks of its own.
        const QByteArray message = QByteArray::number(int(outcome.reason)) + '\n' +
                                   (outcome.path + QStringLiteral(": ") + outcome.detail).toUtf8();
        [[maybe_unused]] ssize_t n = ::write(pipeFds[1], message.constData(), message.size());
        ::_exit(int(outcome.kind));
    }
    ::close(pipeFds[1]);
    QByteArray message;
    char buffer[4096];
    // read returns 0 only when no write end is open any more, which is why the parent has just
    // closed its own. Reading to the end before waitpid also means that a child with a long
    // message cannot get stuck on a full pipe.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code to turn into a kind. The word "killed" is kept
    // for SIGXFSZ, so another kind of crash cannot pass for the expected one.
    if (!WIFEXITED(status))
        return {Outcome::Kind::WriteFailed, Reason::None,
                WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ ? "killed"
                                                                   : "child did not exit"};
    // For "12\na: b" the newline is at 2, so the reason is 12 and the message "a: b". The kind
    // comes from the exit status, which carries eight bits, so its values must stay within 0 to
    // 255.
    const qsizetype newline = message.indexOf('\n');
    return {Outcome::Kind(WEXITSTATUS(status)), Reason(message.left(newline).toInt()),
            QString::fromUtf8(message.mid(newline + 1))};
}

void registerTaro(Sheet& s) {
    s.setText(2, 7, "たろう"), s.setNumber(2, 8, 250), s.setText(2, 9, "はやい！");
}

struct stat statusOf(const QString& path) {
    // Cleared first, so a path that cannot be examined gives zeros in every field and not leftover
    // memory.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Falls back to the number for a user without an account on this machine, which the test users may
// well be.
QString ownerNameOf(uid_t uid) {
    const passwd* user = ::getpwuid(uid);
    return user ? QString::fromLocal8Bit(user->pw_name) : QString::number(uid);
}

// Finds the size of the finished file on a copy first, so that the limits can be set relative to
// it, down to one byte short.
TEST(RankingBookFileSizeLimit, AStoppedSaveLeavesTheWorkbookByteIdenticalAndSaysSo) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    ASSERT_TRUE(RankingBook(path).modify([](Sheet& s) { s.setText(2, 2, "もぐら"); }, 0).ok());
    const QByteArray original = readFile(path);
    // How big the registration makes the file, found on a copy.
    const QString copy = dir.filePath("copy/ranking.xlsx");
    // The copy gets a folder of its own, which is removed again before the snapshot, so it does
    // not appear in the comparison.
    QDir(dir.path()).mkdir("copy");
    ASSERT_TRUE(QFile::copy(path, copy));
    ASSERT_TRUE(RankingBook(copy).modify(registerTaro, 0).ok());
    const rlim_t full = rlim_t(QFileInfo(copy).size());
    QDir(dir.filePath("copy")).removeRecursively();
    const auto before = snapshot(dir.path());

    // Stops the save near its beginning, halfway, and at its very last byte.
    for (const rlim_t limit : {rlim_t(200), full / 2, full - 1}) {
        SCOPED_TRACE(limit);
        const ChildOutcome o =
            runWithFileSizeLimit(limit, [&] { return RankingBook(path).modify(registerTaro, 0); });
        EXPECT_EQ(o.kind, Outcome::Kind::WriteFailed);
        EXPECT_EQ(o.reason, Reason::FileSizeLimit) << o.message.toStdString();
        EXPECT_TRUE(o.message.contains(QDir::toNativeSeparators(path)));
        EXPECT_EQ(readFile(path), original);
        // The snapshot covers the whole folder, so this finds leftovers that comparing the
        // workbook alone would miss.
        EXPECT_EQ(snapshot(dir.path()), before) << "no temporary or lock file left";
    }
    // The limit applies to each file separately, so exactly the finished size is enough. This has
    // to come last, because it is the one run that changes the workbook.
    const ChildOutcome fits =
        runWithFileSizeLimit(full, [&] { return RankingBook(path).modify(registerTaro, 0); });
    EXPECT_EQ(fits.kind, Outcome::Kind::Ok) << fits.message.toStdString();
}

TEST(RankingBookFileSizeLimit, AGameKilledWhileSavingLeavesTheWorkbookAndTheNextSaveCleansUp) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    ASSERT_TRUE(RankingBook(path).modify([](Sheet& s) { s.setText(2, 2, "もぐら"); }, 0).ok());
    const QByteArray original = readFile(path);

    // Here the signal keeps its default action, so the child dies in the write that passes 1000
    // bytes and has no chance to clean up.
    const ChildOutcome killed = runWithFileSizeLimit(
        1000, [&] { return RankingBook(path).modify(registerTaro, 0); }, AtTheLimit::ChildIsKilled);
    ASSERT_EQ(killed.message, "killed");
    EXPECT_EQ(readFile(path), original);

    // The dead copy's lock and half-written file do not stand in the way of the next one.
    ASSERT_TRUE(RankingBook(path).modify(registerTaro, 0).ok());
    // The save above was given no time to wait. It can succeed because runWithFileSizeLimit has
    // already reaped the child, so the process named in the lock is gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ranking.xlsx"});
}

TEST(RankingBookFileSizeLimit, TheProgramsStartUpTurnsTheLimitIntoAMessageInsteadOfDeath) {
    QTemporaryDir dir;
    const QString existing = dir.filePath("ranking.xlsx");
    ASSERT_TRUE(RankingBook(existing).modify([](Sheet& s) { s.setText(2, 2, "もぐら"); }, 0).ok());
    const QByteArray original = readFile(existing);
    const QString fresh = dir.filePath("new/ranking.xlsx");
    ASSERT_TRUE(QDir(dir.path()).mkdir("new"));

    // Covers both ways a save can begin: replacing a workbook that exists and creating one that
    // does not.
    for (const QString& path : {existing, fresh}) {
        SCOPED_TRACE(path.toStdString());
        const ChildOutcome o = runWithFileSizeLimit(
            1000, [&] { return RankingBook(path).modify(registerTaro, 0); },
            AtTheLimit::AsTheProgram);
        EXPECT_EQ(o.kind, Outcome::Kind::WriteFailed) << o.message.toStdString();
        // The kind alone would prove little: for a killed child runWithFileSizeLimit reports
        // WriteFailed as well, but with Reason::None. The reason is what shows that the child
        // survived and reported.
        EXPECT_EQ(o.reason, Reason::FileSizeLimit) << o.message.toStdString();
    }
    EXPECT_EQ(readFile(existing), original);
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

TEST(RankingBookFileSizeLimit, AFreshWorkbookThatCannotBeWrittenCompletelyIsNotCreated) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    const ChildOutcome o = runWithFileSizeLimit(1000, [&] { return RankingBook(path).open(0); });
    EXPECT_EQ(o.kind, Outcome::Kind::WriteFailed);
    EXPECT_TRUE(o.message.contains(QDir::toNativeSeparators(path))) << o.message.toStdString();
    // The lock has to be gone too, since hidden entries count here.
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
    // b/c/../../a leads back to a/. The folder b/c is really created above, because the system
    // walks through it to resolve the dots.
    const QString dotted = dir.filePath("b/c/../../a/ranking.xlsx");

    for (const QString& p : {link, dotted})
        EXPECT_EQ(RankingBook(p).lockPath(), RankingBook(real).lockPath()) << p.toStdString();
    // Qt's own lock class, not the store's, holds the file that was computed from the real path.
    // If the save through the link reports busy, it has looked at that same file.
    QLockFile held(RankingBook(real).lockPath());
    ASSERT_TRUE(held.tryLock(0));
    EXPECT_EQ(RankingBook(link).modify(registerTaro, 0).kind, Outcome::Kind::LockBusy);
    // Must be let go before the next save, which does not wait.
    held.unlock();

    ASSERT_TRUE(RankingBook(link).modify(registerTaro, 0).ok());
    // A save that renamed its new file onto the path it was given would have turned the link into
    // a second workbook and left the real one as it was.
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
    // The folder "gone" does not exist either, so creating the target would take a new folder as
    // well.
    ASSERT_TRUE(QFile::link(dir.filePath("gone/ranking.xlsx"), link));
    const auto before = snapshot(dir.path());
    RankingBook book(link);
    // The three calls run in this order before the first outcome is checked.
    for (const Outcome& o :
         {book.open(0), book.modify(registerTaro, 0), book.read([](const Sheet&) {})}) {
        EXPECT_FALSE(o.ok());
        EXPECT_EQ(o.reason, Reason::DanglingLink) << o.detail.toStdString();
        // The path reported is the one the player knows, the link, not the target it points to.
        EXPECT_EQ(o.path, link);
    }
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(RankingBookLinks, AHardLinkedWorkbookIsRefusedUntouchedBecauseTheSaveWouldSplitIt) {
    QTemporaryDir dir;
    const QString first = dir.filePath("ranking.xlsx"), second = dir.filePath("same.xlsx");
    ASSERT_TRUE(RankingBook(first).modify([](Sheet& s) { s.setText(2, 2, "もぐら"); }, 0).ok());
    // A hard link is a second name for the same inode, with no original and no copy. Replacing the
    // file under one name would leave the other with the old contents.
    ASSERT_EQ(::link(QFile::encodeName(first).constData(), QFile::encodeName(second).constData()),
              0);
    const auto before = snapshot(dir.path());

    // Neither name is the special one, so the refusal has to come for both, and each outcome has
    // to give the name that was used.
    for (const QString& name : {first, second}) {
        const Outcome o = RankingBook(name).modify(registerTaro, 0);
        EXPECT_EQ(o.kind, Outcome::Kind::WriteFailed);
        EXPECT_EQ(o.reason, Reason::HardLinks) << o.detail.toStdString();
        EXPECT_EQ(o.path, name);
        // Reading replaces nothing, so the second name does no harm there.
        EXPECT_TRUE(RankingBook(name).read([](const Sheet&) {}).ok()) << "reading still works";
    }
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_EQ(statusOf(first).st_ino, statusOf(second).st_ino) << "still one file";

    // A symbolic link is the way to give a workbook a second name.
    ASSERT_TRUE(QFile::remove(second));
    ASSERT_TRUE(QFile::link(first, second));
    EXPECT_TRUE(RankingBook(second).modify(registerTaro, 0).ok());
}

TEST(RankingBookMessages, WhatStandsWhereTheLockBelongsIsNamedAtOnceInsteadOfABusyLock) {
    const struct {
        const char* label;
        // Puts the obstacle at the lock's path and says whether that worked. The folder is given a
        // subfolder, so it cannot be removed as an empty one.
        std::function<bool(const QString& lock)> place;
        Reason named;
    } cases[] = {
        {"folder", [](const QString& l) { return QDir().mkpath(l + "/inside"); },
         Reason::LockIsFolder},
        {"dangling link", [](const QString& l) { return QFile::link(l + ".gone", l); },
         Reason::LockIsLink},
        {"link to a file",
         [](const QString& l) {
             test::writeFile(l + ".real", "");
             return QFile::link(l + ".real", l);
         },
         Reason::LockIsLink},
    };
    // Runs each obstacle twice: with a workbook, where the registration meets it, and without one,
    // where open does while creating the workbook.
    for (const auto& c : cases)
        for (const bool exists : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.label << (exists ? "" : ", no workbook yet"));
            QTemporaryDir dir;
            RankingBook book(dir.filePath("ranking.xlsx"));
            if (exists) {
                ASSERT_TRUE(book.open(0).ok());
            }
            ASSERT_TRUE(c.place(book.lockPath()));
            const auto before = snapshot(dir.path());
            // With the usual wait: the answer must not come from waiting it out.
            const Outcome o = exists ? book.modify(registerTaro) : book.open();
            EXPECT_EQ(o.kind, Outcome::Kind::WriteFailed);
            EXPECT_EQ(o.reason, c.named) << o.detail.toStdString();
            // The argument names the lock's path, because that is what the player has to move
            // away, not the workbook.
            EXPECT_EQ(o.argument, QDir::toNativeSeparators(book.lockPath()));
            // The obstacle itself must still be there too: the store may not clear away what it
            // did not create.
            EXPECT_EQ(snapshot(dir.path()), before);
        }
}

TEST(RankingBookMessages, AFolderThatTakesNoFilesIsNotCalledAFullDisk) {
    if (!QFileInfo(QStringLiteral("/proc/self")).isDir())
        GTEST_SKIP() << "no /proc";
    // /proc takes no new files, even from root, so the test works for any user.
    for (const QString& path :
         {QStringLiteral("/proc/ranking.xlsx"), QStringLiteral("/proc/self/ranking.xlsx")}) {
        RankingBook book(path);
        for (const Outcome& o : {book.open(0), book.modify(registerTaro, 0)}) {
            EXPECT_EQ(o.kind, Outcome::Kind::WriteFailed);
            EXPECT_EQ(o.reason, Reason::SpecialFolder) << o.detail.toStdString();
        }
    }
}

TEST(RankingBookMessages, AWorkbookDeletedDuringTheRegistrationIsSaidToBeGoneAndNotRemade) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    ASSERT_TRUE(RankingBook(path).open(0).ok());
    // The edit runs between reading the workbook and saving it, so the deletion falls exactly into
    // that gap.
    const Outcome o = RankingBook(path).modify(
        [&](Sheet& s) {
            registerTaro(s);
            QFile::remove(path); // someone deletes it while the entry goes in
        },
        0);
    EXPECT_EQ(o.kind, Outcome::Kind::WriteFailed);
    EXPECT_EQ(o.reason, Reason::RemovedWhileEditing) << o.detail.toStdString();
    // Neither the workbook nor the lock may be there: saving now would bring back a file that
    // somebody removed on purpose.
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(RankingBookMessages, ALockHeldOnThisComputerSaysSo) {
    QTemporaryDir dir;
    RankingBook book(dir.filePath("ranking.xlsx"));
    ASSERT_TRUE(book.open(0).ok());
    // This lock is taken by the test's own live process, so it names this computer. A lock from
    // another host gives LockBusyElsewhere instead.
    Lock held(book.lockPath(), LockTime::system());
    LockWatch watch;
    ASSERT_EQ(held.acquire(0, watch), Lock::Result::Held);
    const Outcome o = book.modify(registerTaro, 0);
    EXPECT_EQ(o.kind, Outcome::Kind::LockBusy);
    EXPECT_EQ(o.reason, Reason::LockBusyHere) << o.detail.toStdString();
}

// A new workbook and its lock file take the umask, except in a folder its group may write in
// (and whose group they get), where the group may always read and write them.
struct NewFileCase {
    // Octal modes: that of the folder, the umask in force, and the mode expected of both the
    // workbook and its lock.
    mode_t folder, umask, file;
    bool folderOfAnotherGroup; // needs root to give it away
};

class RankingBookNewFiles : public ::testing::TestWithParam<NewFileCase> {};

// Creates one workbook with open and another with modify, since either may be a player's first
// step, and compares their modes and that of the lock with the case.
TEST_P(RankingBookNewFiles, AreSharedWithTheFoldersGroupWhereItMayWriteAndTakeTheUmaskElsewhere) {
    const NewFileCase& c = GetParam();
    if (c.folderOfAnotherGroup && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder to another group";
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.filePath("f"));
    // Created closed and opened last: chmod sets exactly the mode given, while mkdir would have
    // the umask taken off it.
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    if (c.folderOfAnotherGroup) {
        // A user id of -1 leaves the owner as it is, so only the group changes.
        ASSERT_EQ(::chown(folder.constData(), uid_t(-1), 2000), 0);
    }
    ASSERT_EQ(::chmod(folder.constData(), c.folder), 0);
    // The umask belongs to the whole process. Results are therefore kept in variables and asserted
    // after it is restored, as a failing ASSERT would leave the function and pass this umask on to
    // later tests.
    const mode_t before = ::umask(c.umask);
    const QString opened = dir.filePath("f/opened.xlsx"), modified = dir.filePath("f/m.xlsx");
    const bool createdByOpen = RankingBook(opened).open(0).ok();
    mode_t lockMode = 0;
    const bool createdByModify = RankingBook(modified)
                                     .modify(
                                         [&](Sheet& s) {
                                             // The lock exists only while modify runs, so its mode
                                             // has to be read from inside the edit.
                                             lockMode =
                                                 statusOf(RankingBook(modified).lockPath()).st_mode;
                                             registerTaro(s);
                                         },
                                         0)
                                     .ok();
    ::umask(before);
    ASSERT_TRUE(createdByOpen && createdByModify);
    // The mask keeps the permission, set-id and sticky bits and drops the file type.
    EXPECT_EQ(statusOf(opened).st_mode & 07777, c.file);
    EXPECT_EQ(statusOf(modified).st_mode & 07777, c.file);
    EXPECT_EQ(lockMode & 07777, c.file);
}

// By the umask alone a file gets 0666 less the masked bits: 022 gives 0644 and 077 gives 0600.
// Where the folder's group may write and new files get that group, reading and writing for it are
// added, so 02775 with 077 gives 0660. In 0775 owned by another group, without the set-group-ID
// bit, new files get the creator's group, so 0644 stays.
INSTANTIATE_TEST_SUITE_P(
    FolderAndUmask, RankingBookNewFiles,
    ::testing::Values(NewFileCase{0700, 022, 0644, false}, NewFileCase{0755, 077, 0600, false},
                      NewFileCase{02775, 022, 0664, false}, NewFileCase{02775, 077, 0660, false},
                      NewFileCase{0770, 027, 0660, false}, NewFileCase{02755, 002, 0664, false},
                      NewFileCase{0775, 022, 0644, true}, NewFileCase{01777, 022, 0644, true},
                      NewFileCase{02775, 077, 0660, true}),
    [](const ::testing::TestParamInfo<NewFileCase>& info) {
        // Test names may hold letters, digits and underscores only. 02775 with 077 becomes
        // "folder2775umask77"; as that pair occurs twice, the suffix is what keeps the names
        // distinct.
        std::ostringstream name;
        name << "folder" << std::oct << info.param.folder << "umask" << info.param.umask
             << (info.param.folderOfAnotherGroup ? "OfAnotherGroup" : "");
        return name.str();
    });

// Only root may take on another user's id, and setpriv is the tool that does it.
bool canActAsOtherUsers() {
    return ::geteuid() == 0 && !QStandardPaths::findExecutable("setpriv").isEmpty();
}

struct Registered {
    // Stays at -1 when the program did not end by itself, which keeps a crash or a timeout apart
    // from its own codes 0 and 1.
    int exitCode = -1;
    QString errors;
};

// Registers one entry in `path` as user `uid` with the supplementary groups given ("" for
// none) and the umask given, the way a player of the lab does.
Registered registerAs(const QString& path, int uid, const QString& groups, const QString& umask,
                      const QString& name, int score) {
    QProcess p;
    // The main group gets the same number as the user, so membership in the lab's group comes from
    // the supplementary groups alone.
    QStringList args = {"--reuid=" + QString::number(uid), "--regid=" + QString::number(uid)};
    args << (groups.isEmpty() ? QStringLiteral("--clear-groups") : "--groups=" + groups);
    // The shell is there to set the umask. "sh" becomes $0 and the rest reaches the program
    // through "$@", so paths and names are not parsed as shell text. With exec the exit code is
    // the program's own. HOME is replaced because the inherited one may be closed to this user.
    args << "/bin/sh"
         << "-c"
         << "umask " + umask + R"( && exec env HOME=/tmp "$@")"
         << "sh" << TOOL_ranking_register << path << "renda" << name << QString::number(score);
    p.start("setpriv", args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return {-1, "did not finish"};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

// The line ranking_register ends a failure with.
QString reasonLine(Reason reason) {
    // The line break is part of the match: without it, reason 1 would also be found in "reason
    // 12".
    return QStringLiteral("reason %1\n").arg(int(reason));
}

// Gives the names of the three places in board order, with an empty string for a place nobody
// holds.
QStringList rendaNames(const QString& path) {
    QStringList names;
    EXPECT_TRUE(RankingBook(path)
                    .read([&](const Sheet& s) {
                        for (int row = 2; row <= 4; ++row)
                            names << s.text(row, 7);
                    })
                    .ok());
    return names;
}

// Users of a computer lab who share the workbook through a group. Needs root to act as them.
class RankingBookGroupSharing : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running.
        if (!canActAsOtherUsers())
            GTEST_SKIP() << "needs root and setpriv to act as other users";
        // A folder every user can write in, as on a lab's shared drive.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        path = dir.filePath("ranking.xlsx");
        ASSERT_TRUE(RankingBook(path).open(0).ok());
        // The workbook was just created by root. Given to user 1001 and group 2000, it looks as if
        // one member had made it and the others shared it.
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 1001, 2000), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
    }

    // Hides the free function of the same name, hence the qualified call inside. The umask of 022
    // would take the group's write permission from a new file, so a mode that stays 0664 after a
    // save was kept on purpose.
    Registered registerAs(int uid, const QString& groups, const QString& name, int score) {
        return store::registerAs(path, uid, groups, "022", name, score);
    }

    struct stat status() const {
        return statusOf(path);
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(RankingBookGroupSharing, MembersRegisterInTurnAndTheFileKeepsItsGroupAndMode) {
    // The two members take turns, so the file is saved by someone other than its first owner as
    // well as by that owner.
    for (const auto& [uid, name, score] :
         {std::tuple{1002, "にばん", 20}, std::tuple{1001, "いちばん", 30},
          std::tuple{1002, "さんばん", 10}}) {
        const Registered r = registerAs(uid, "2000", name, score);
        EXPECT_EQ(r.exitCode, 0) << uid << ": " << r.errors.toStdString();
        // A file newly created by user 1002 in this folder would get that user's own group, so
        // this shows that the group was carried over.
        EXPECT_EQ(status().st_gid, 2000u);
        EXPECT_EQ(status().st_mode & 07777, 0664u);
    }
    // Ordered by score, 30, 20, 10, whatever the order of arrival.
    EXPECT_EQ(rendaNames(path), (QStringList{"いちばん", "にばん", "さんばん"}));
}

TEST_F(RankingBookGroupSharing, AUserOutsideTheGroupIsToldInsteadOfLockingTheOthersOut) {
    // Now even an outsider may write the file and its folder. What is left in the way is that the
    // outsider cannot give a new file to group 2000.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    const QByteArray before = readFile(path);
    const Registered r = registerAs(1003, "", "よそもの", 5);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errors.contains(reasonLine(Reason::CannotKeepGroup))) << r.errors.toStdString();
    // The message is expected to use the group's name where this machine knows one and the number
    // otherwise.
    const group* lab = ::getgrgid(2000);
    EXPECT_TRUE(r.errors.contains(QStringLiteral("「%1」").arg(
        lab ? QString::fromLocal8Bit(lab->gr_name) : QStringLiteral("2000"))))
        << "names the group: " << r.errors.toStdString();
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(status().st_gid, 2000u);
    EXPECT_EQ(status().st_uid, 1001u);
}

TEST_F(RankingBookGroupSharing, InAStickyFolderAnotherMembersFileIsRefusedNamingTheStickyBit) {
    // Like /tmp: everyone may write in the folder, but only a file's owner may replace it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    const QByteArray before = readFile(path);
    const Registered r = registerAs(1002, "2000", "にばん", 20);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errors.contains(reasonLine(Reason::StickyFolder))) << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains(QStringLiteral("ほかの人（%1）").arg(ownerNameOf(1001))))
        << r.errors.toStdString();
    EXPECT_EQ(readFile(path), before);

    // The owner is free to replace the file, so the same folder takes this entry.
    const Registered owner = registerAs(1001, "2000", "いちばん", 30);
    EXPECT_EQ(owner.exitCode, 0) << owner.errors.toStdString();
    EXPECT_EQ(rendaNames(path), (QStringList{"いちばん", "", ""}));
}

// The first player of a lab creates the workbook: whoever that is, with the usual umask of
// 022 or a strict 077, the other members of the group can register after them.
TEST(RankingBookLab, TheFirstPlayersNewWorkbookInASetGroupIdFolderStaysTheGroups) {
    if (!canActAsOtherUsers())
        GTEST_SKIP() << "needs root and setpriv to act as other users";
    // Pairs each umask with the mode the workbook should have: group 2000 may read and write in
    // both, and the umask decides what others get.
    for (const auto& [umask, mode] : {std::pair{"022", 0664u}, std::pair{"077", 0660u}}) {
        SCOPED_TRACE(umask);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.filePath("lab"));
        ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
        ASSERT_EQ(::chown(folder.constData(), 0, 2000), 0);
        // The set-group-ID bit makes new files in the folder take group 2000 in place of their
        // creator's own group.
        ASSERT_EQ(::chmod(folder.constData(), 02775), 0);
        // QTemporaryDir makes its folder for its owner alone, so without this the other users
        // could not get through to lab/.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString path = dir.filePath("lab/ranking.xlsx");

        const Registered first = registerAs(path, 1001, "2000", umask, "いちばん", 30);
        EXPECT_EQ(first.exitCode, 0) << first.errors.toStdString();
        EXPECT_EQ(statusOf(path).st_gid, 2000u);
        EXPECT_EQ(statusOf(path).st_mode & 07777, mode);
        // The second player does not own the workbook, which makes this the real check: the entry
        // succeeds only if the first player's file was left open to the group.
        const Registered second = registerAs(path, 1002, "2000", umask, "にばん", 20);
        EXPECT_EQ(second.exitCode, 0) << second.errors.toStdString();
        EXPECT_EQ(rendaNames(path), (QStringList{"いちばん", "にばん", ""}));
        EXPECT_EQ(QDir(dir.filePath("lab"))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"ranking.xlsx"});
    }
}

// A player left out of the lab's group is told so, naming the group, rather than that the
// folder is read-only.
TEST(RankingBookLab, APlayerOutsideTheFoldersGroupIsToldWhichGroup) {
    if (!canActAsOtherUsers())
        GTEST_SKIP() << "needs root and setpriv to act as other users";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QByteArray folder = QFile::encodeName(dir.filePath("lab"));
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    ASSERT_EQ(::chown(folder.constData(), 0, 2000), 0);
    // Others may enter and read this folder but not write in it, so an outsider cannot even create
    // a lock there. In the fixture above everyone may write in the folder and the file's group is
    // the obstacle, which has a different reason.
    ASSERT_EQ(::chmod(folder.constData(), 02775), 0);
    const QString path = dir.filePath("lab/ranking.xlsx");
    ASSERT_TRUE(RankingBook(path).open(0).ok());
    const QByteArray before = readFile(path);

    const Registered r = registerAs(path, 1003, "", "022", "よそもの", 5);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errors.contains(reasonLine(Reason::NotInGroup))) << r.errors.toStdString();
    const group* g = ::getgrgid(2000);
    EXPECT_TRUE(r.errors.contains(g ? QString::fromLocal8Bit(g->gr_name) : "2000"))
        << r.errors.toStdString();
    EXPECT_EQ(readFile(path), before);
}

// A share mounted read-only (here a read-only bind mount) is named as a read-only drive.
TEST(RankingBookLab, AReadOnlyMountIsCalledAReadOnlyDrive) {
    if (::geteuid() != 0 || QStandardPaths::findExecutable("unshare").isEmpty())
        GTEST_SKIP() << "needs root and unshare for a mount of its own";
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    ASSERT_TRUE(RankingBook(path).open(0).ok());
    QProcess p;
    // unshare -m gives the shell mounts of its own, and making them private keeps the changes from
    // spreading back. The folder is first bound onto itself and then remounted read-only, which
    // leaves the rest of its file system writable. $1 is the folder and $2 the program; the chain
    // of && runs it only if the mounts worked.
    p.start("unshare", {"-m", "sh", "-c",
                        R"(mount --make-rprivate / && mount --bind "$1" "$1" && )"
                        R"(mount -o remount,bind,ro "$1" && exec "$2" "$1/ranking.xlsx" renda x 5)",
                        "sh", dir.path(), TOOL_ranking_register});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    // Where the system forbids these mounts, mount itself complains and the program has not run,
    // so there is nothing to judge.
    if (errors.contains("mount:"))
        GTEST_SKIP() << "no mount namespace here: " << errors.toStdString();
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(errors.contains(reasonLine(Reason::ReadOnlyDrive))) << errors.toStdString();
}

} // namespace
} // namespace store
