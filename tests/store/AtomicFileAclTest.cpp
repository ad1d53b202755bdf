// SPDX-License-Identifier: GPL-3.0-or-later
// Workbooks in folders shared through access control lists, with real ACLs (setfacl) and real
// users (child processes that take other user and group ids). They need root and a file system
// with ACLs, and say so when they are skipped.

#include "book/RankingBook.h"
#include "os/AtomicFile.h"
#include "ranking/Messages.h"
#include "store/XlsxTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace store {
namespace {

// People with no names, by id: A and B share workbooks; C is in A's group; D is no one's.
struct Person {
    char name;
    uid_t uid;
    std::vector<gid_t> groups; // the first is the primary group
};
const Person kA{'A', 4101, {4201}}, kB{'B', 4102, {4202}}, kC{'C', 4103, {4203, 4201}},
    kD{'D', 4104, {4204}};

// Runs `work` in a child process as `who` (with umask 022) and returns its exit status.
int as(const Person& who, const std::function<int()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::umask(022);
        if (::setgroups(who.groups.size(), who.groups.data()) != 0 ||
            ::setgid(who.groups.front()) != 0 || ::setuid(who.uid) != 0)
            ::_exit(100);
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// What each person may do with a file: "A:rw B:rw C:r- D:--".
std::string accessOf(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    std::string text;
    for (const Person& p : {kA, kB, kC, kD}) {
        const int bits = as(p, [&] {
            return (::access(name.constData(), R_OK) == 0 ? 1 : 0) |
                   (::access(name.constData(), W_OK) == 0 ? 2 : 0);
        });
        text += std::string(text.empty() ? "" : " ") + p.name + ':' + (bits & 1 ? 'r' : '-') +
                (bits & 2 ? 'w' : '-');
    }
    return text;
}

QString run(const QString& program, const QStringList& args, bool* ok = nullptr) {
    QProcess process;
    process.start(program, args);
    const bool done = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                      process.exitCode() == 0;
    if (ok)
        *ok = done;
    EXPECT_TRUE(done || ok) << program.toStdString() << ' ' << args.join(' ').toStdString() << ": "
                            << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The ACL as getfacl shows it, with numeric ids and without the file's name.
std::string aclOf(const QString& path, bool withOwner = false) {
    QString text = run("getfacl", {"--numeric", "--absolute-names", path});
    text.remove(QRegularExpression("^# file:.*\\n", QRegularExpression::MultilineOption));
    if (!withOwner)
        text.remove(
            QRegularExpression("^# (owner|group):.*\\n", QRegularExpression::MultilineOption));
    return text.toStdString();
}

class AtomicFileAcl : public ::testing::Test {
  protected:
    void SetUp() override {
        const bool required = qEnvironmentVariable("WAKUMOKO_REQUIRE_TOOLS") == "1";
        QString why;
        if (::geteuid() != 0)
            why = "needs root to act as other users";
        else if (QStandardPaths::findExecutable("setfacl").isEmpty() ||
                 QStandardPaths::findExecutable("getfacl").isEmpty())
            why = "setfacl and getfacl (package acl) are not installed";
        else {
            ASSERT_TRUE(dir_.isValid());
            ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
            bool ok = false;
            run("setfacl", {"-m", "u:4102:rwx", dir_.path()}, &ok);
            if (!ok)
                why = "the file system of " + dir_.path() + " has no ACLs";
        }
        if (why.isEmpty())
            return;
        if (required)
            FAIL() << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }

    // A folder owned by A.
    QString folder(const QString& name, mode_t mode, const QStringList& setfacl) {
        const QString path = dir_.filePath(name);
        const QByteArray bytes = QFile::encodeName(path);
        EXPECT_EQ(::mkdir(bytes.constData(), mode), 0);
        EXPECT_EQ(::chown(bytes.constData(), kA.uid, kA.groups.front()), 0);
        EXPECT_EQ(::chmod(bytes.constData(), mode), 0);
        if (!setfacl.isEmpty())
            run("setfacl", setfacl + QStringList{path});
        return path;
    }

    QTemporaryDir dir_;
};

int registered(const QString& path, const QString& name) {
    const Outcome o = RankingBook(path).modify([&](Sheet& s) { s.setText(2, 2, name); }, 0);
    return o.ok() ? 0 : 10 + int(o.reason);
}

TEST_F(AtomicFileAcl, NewFilesFollowTheFoldersDefaultAclAsAnyNewFileWould) {
    const QString shared = folder(
        "shared", 0700, {"-m", "u:4101:rwx,u:4102:rwx", "-d", "-m", "u:4101:rwx,u:4102:rwx"});
    const QString book = shared + "/ranking.xlsx", touched = shared + "/touched",
                  lock = shared + "/lockish";
    ASSERT_EQ(as(kA,
                 [&] {
                     for (const QString& f : {touched, lock}) {
                         const int fd = ::open(QFile::encodeName(f).constData(),
                                               O_CREAT | O_EXCL | O_WRONLY, 0666);
                         if (fd < 0)
                             return 1;
                         ::close(fd);
                     }
                     if (!shareLikeANewFile(lock))
                         return 2;
                     const Outcome o = RankingBook(book).open(0);
                     return o.ok() ? 0 : 10 + int(o.reason);
                 }),
              0);
    EXPECT_EQ(aclOf(book), aclOf(touched));
    EXPECT_EQ(aclOf(lock), aclOf(touched));
    EXPECT_EQ(accessOf(book), "A:rw B:rw C:-- D:--");

    // The second user registers, and the workbook stays shared as it was.
    EXPECT_EQ(as(kB, [&] { return registered(book, "びい"); }), 0);
    EXPECT_EQ(accessOf(book), "A:rw B:rw C:-- D:--");
    EXPECT_EQ(as(kA, [&] { return registered(book, "えい"); }), 0);
    EXPECT_EQ(accessOf(book), "A:rw B:rw C:-- D:--");
}

TEST_F(AtomicFileAcl, ReplacementsKeepTheAclAndNeverWidenAccessWhoeverSaves) {
    const QString shared = folder("shared", 0770, {"-m", "u:4102:rwx"});
    const QString book = shared + "/ranking.xlsx";
    test::writeFile(book, test::minimalWorkbookZip("<sheetData/>"));
    const QByteArray bytes = QFile::encodeName(book);
    ASSERT_EQ(::chown(bytes.constData(), kA.uid, kA.groups.front()), 0);
    ASSERT_EQ(::chmod(bytes.constData(), 0640), 0);
    run("setfacl", {"-m", "u:4102:rw-", book});
    const std::string access = "A:rw B:rw C:r- D:--";
    ASSERT_EQ(accessOf(book), access);
    const std::string acl = aclOf(book, true);

    // The owner's save keeps the ACL, owner and group exactly.
    EXPECT_EQ(as(kA, [&] { return registered(book, "えい"); }), 0);
    EXPECT_EQ(aclOf(book, true), acl);
    // B may write the file but is not in its group: the ACL now says for the new owner and
    // group what everyone could do before.
    EXPECT_EQ(as(kB, [&] { return registered(book, "びい"); }), 0);
    EXPECT_EQ(accessOf(book), access);
    EXPECT_EQ(as(kA, [&] { return registered(book, "えいえい"); }), 0);
    EXPECT_EQ(accessOf(book), access);
    RankingBook(book).read([](const Sheet& s) { EXPECT_EQ(s.text(2, 2), "えいえい"); });
}

TEST_F(AtomicFileAcl, WithoutAnAclAnotherGroupCannotBeKeptAndTheGroupIsNamed) {
    const QString open = folder("open", 0777, {});
    const QString book = open + "/ranking.xlsx";
    test::writeFile(book, "old");
    const QByteArray bytes = QFile::encodeName(book);
    ASSERT_EQ(::chown(bytes.constData(), kA.uid, kA.groups.front()), 0);
    ASSERT_EQ(::chmod(bytes.constData(), 0666), 0);
    struct stat old {};
    ASSERT_EQ(::stat(bytes.constData(), &old), 0);
    EXPECT_EQ(as(kD,
                 [&] {
                     AtomicFile file(book);
                     if (file.write("new", old))
                         return 1;
                     return file.failedStep() == AtomicFile::Step::KeepGroup &&
                                    file.groupName() == "4201"
                                ? 0
                                : 2;
                 }),
              0);
    EXPECT_EQ(test::readFile(book), "old");
    const QString text = ranking::message(
        Outcome{Outcome::Kind::WriteFailed, Reason::CannotKeepGroup, book, "lab", {}});
    EXPECT_TRUE(text.contains("「lab」")) << text.toStdString();
}

} // namespace
} // namespace store
