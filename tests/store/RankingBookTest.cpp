// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer: creating, reading without side effects, locking, and failing safely.

#include "book/RankingBook.h"
#include "ranking/RankingTable.h"
#include "store/XlsxTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

namespace store {
namespace {

using test::readFile;
using test::snapshot;

TEST(RankingBook, AMissingFolderIsNeverMadeButTheUsersOwnDataFolder) {
    QTemporaryDir dir;
    const QString typo = dir.filePath("school/pc-room/ranking.xlsx");
    // All three entry points run against the same missing folder, because read could create
    // something just as open and modify could. Each builds a fresh RankingBook, so no state
    // carries over from one call to the next.
    for (const Outcome& o : {RankingBook(typo).open(0), RankingBook(typo).modify([](Sheet&) {}, 0),
                             RankingBook(typo).read([](const Sheet&) {})}) {
        EXPECT_EQ(o.reason, Reason::ShareUnreachable);
    }
    // Checks the topmost missing folder, so even a partly made path would be noticed.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("school")));

    // The game's own data folder is made on first use.
    RankingBook own(dir.filePath("data/ranking.xlsx"));
    // Naming the workbook's own parent as the memory folder is what sets this case apart from the
    // one above, where no such folder was set.
    own.setMemoryFolder(dir.filePath("data"));
    EXPECT_TRUE(own.open(0).ok());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("data/ranking.xlsx")));
}

TEST(RankingBook, MissingWorkbookIsCreatedAndReadsEmpty) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    RankingBook book(path);
    ASSERT_TRUE(book.open().ok());

    std::vector<QString> names;
    for (const auto& [name, data] : test::unzip(readFile(path)))
        names.push_back(name);
    // The list is not alphabetical, so this pins the order of the entries in the zip as well as
    // their names.
    EXPECT_EQ(names, (std::vector<QString>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                           "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml",
                                           "xl/styles.xml"}));
    // Counts the cells visited, so that a callback that never ran, or loops that covered nothing,
    // cannot pass unnoticed.
    int cells = 0;
    ASSERT_TRUE(book.read([&](const Sheet& s) {
                        for (int row = 1; row < kFirstRow + kPlaces; ++row)
                            for (int col = 1; col <= 14; ++col, ++cells) {
                                EXPECT_EQ(s.text(row, col), "");
                                EXPECT_EQ(s.score(row, col), 0);
                            }
                    })
                    .ok());
    EXPECT_EQ(cells, 4 * 14);
    EXPECT_FALSE(QFile::exists(book.lockPath()));
}

TEST(RankingBook, ReadingAndEditsThatChangeNothingLeaveTheFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    RankingBook book(path);
    ASSERT_TRUE(
        book.modify([](Sheet& s) { s.setText(2, 2, "たろう"), s.setNumber(2, 3, 80); }, 0).ok());
    // Taken of the folder and not of the workbook alone, so that a leftover file beside it counts
    // as a change too.
    const auto before = snapshot(dir.path());

    QString name;
    EXPECT_TRUE(book.read([&](const Sheet& s) { name = s.text(2, 2); }).ok());
    EXPECT_EQ(name, "たろう");
    EXPECT_TRUE(book.open().ok());
    // The callback gets a writable sheet but only reads from it, so modify has nothing to save and
    // must leave the file alone.
    EXPECT_TRUE(book.modify([&](Sheet& s) { name = s.text(2, 2); }, 0).ok());
    EXPECT_EQ(snapshot(dir.path()), before);

    // A missing file reads as empty without being created.
    const QString missing = dir.filePath("none.xlsx");
    EXPECT_TRUE(RankingBook(missing).read([&](const Sheet& s) { name = s.text(2, 2); }).ok());
    // The name still held たろう from the earlier read, so an empty value proves that the callback
    // ran on an empty sheet.
    EXPECT_EQ(name, "");
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(RankingBook, BusyLockWritesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    RankingBook book(path);
    ASSERT_TRUE(book.open().ok());
    // A second QLockFile on the same path is refused even within one process, so this object can
    // play the other program.
    QLockFile held(book.lockPath());
    ASSERT_TRUE(held.tryLock(0));
    // Taken once the lock is held, so that the lock file itself is in both snapshots.
    const auto before = snapshot(dir.path());

    bool edited = false;
    const Outcome o = book.modify([&](Sheet&) { edited = true; }, 0);
    EXPECT_EQ(o.kind, Outcome::Kind::LockBusy);
    EXPECT_EQ(o.path, path) << o.detail.toStdString();
    // The lock has to be won before the callback runs; an edit must not start on a workbook it may
    // not save.
    EXPECT_FALSE(edited);
    EXPECT_EQ(snapshot(dir.path()), before);

    // Creating a missing workbook also waits for the lock.
    const RankingBook other(dir.filePath("other.xlsx"));
    QLockFile heldToo(other.lockPath());
    ASSERT_TRUE(heldToo.tryLock(0));
    EXPECT_EQ(RankingBook(other.path()).open(0).kind, Outcome::Kind::LockBusy);
    EXPECT_FALSE(QFile::exists(other.path()));
}

TEST(RankingBook, ThrowingEditWritesNothingAndReleasesTheLock) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    RankingBook book(path);
    ASSERT_TRUE(book.open().ok());
    const auto before = snapshot(dir.path());
    // The text is set before the throw, so there is a pending change that modify has to drop while
    // it lets the exception through to the caller.
    EXPECT_THROW(book.modify([](Sheet& s) {
        s.setText(2, 2, "x");
        throw std::runtime_error("board failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(snapshot(dir.path()), before);
    // Taking the lock without waiting shows that it was given up while the exception unwound.
    QLockFile lock(book.lockPath());
    EXPECT_TRUE(lock.tryLock(0));
}

TEST(RankingBook, SaveByAnotherProgramDuringAnEditIsKept) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    const QString teacherCopy = dir.filePath("teacher.xlsx");
    // Builds a valid workbook with a note at row 9, column 20, well away from the cell the edit
    // writes, so both changes can survive together.
    ASSERT_TRUE(
        RankingBook(teacherCopy).modify([](Sheet& s) { s.setText(9, 20, "先生のメモ"); }, 0).ok());
    const QByteArray teacherSave = readFile(teacherCopy);

    RankingBook book(path);
    ASSERT_TRUE(book.open().ok());
    int calls = 0;
    // On the first call the file is replaced under the running edit. modify notices, drops that
    // sheet, loads the new file and calls the callback again, hence two calls. Callbacks must
    // therefore bear being run more than once, and side effects outside the sheet are repeated.
    const Outcome o = book.modify(
        [&](Sheet& s) {
            if (++calls == 1) // a spreadsheet application saves while the board works
                test::writeFile(path, teacherSave);
            s.setText(2, 2, "たろう");
        },
        0);
    ASSERT_TRUE(o.ok()) << o.detail.toStdString();
    EXPECT_EQ(calls, 2);
    ASSERT_TRUE(book.read([](const Sheet& s) {
                        EXPECT_EQ(s.text(9, 20), "先生のメモ");
                        EXPECT_EQ(s.text(2, 2), "たろう");
                    })
                    .ok());

    // If it never stops changing, give up without overwriting it.
    int version = 0;
    QByteArray last;
    const Outcome again = book.modify(
        [&](Sheet& s) {
            // The rising number makes the file differ at every attempt, so each retry finds yet
            // another save and modify has to stop trying.
            ASSERT_TRUE(RankingBook(teacherCopy)
                            .modify([&](Sheet& t) { t.setNumber(9, 21, ++version); }, 0)
                            .ok());
            // Keeps the bytes of the latest outside save, which must be what is on disk after
            // modify gives up.
            last = readFile(teacherCopy);
            test::writeFile(path, last);
            s.setText(2, 2, "じろう");
        },
        0);
    EXPECT_EQ(again.kind, Outcome::Kind::WriteFailed);
    EXPECT_EQ(readFile(path), last);
}

struct WriteFailure {
    const char* label;
    bool needsPermissions;                            // root ignores file permissions
    std::function<QString(const QString& dir)> setUp; // returns the workbook path
    // Expected separately, since a workbook that cannot be written may still open: a read-only
    // file gives Ok and then WriteFailed.
    Outcome::Kind open, modify;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WriteFailure; without it a failing case would be printed as raw bytes.
void PrintTo(const WriteFailure& c, std::ostream* os) {
    *os << c.label;
}

// Stores たろう, while the parameterized test writes じろう to the same cell. The texts must differ,
// because an edit that changes nothing is not saved and the read-only cases would then report Ok.
QString existingWorkbook(const QString& path) {
    EXPECT_TRUE(RankingBook(path).modify([](Sheet& s) { s.setText(2, 2, "たろう"); }, 0).ok());
    return path;
}

const WriteFailure kWriteFailures[] = {
    {"read_only_file", true,
     [](const QString& dir) {
         const QString path = existingWorkbook(dir + "/ranking.xlsx");
         // The folder stays writable, so replacing the file by a rename would still be possible;
         // the case expects the file's own permission to be respected.
         QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
         return path;
     },
     Outcome::Kind::Ok, Outcome::Kind::WriteFailed},
    {"read_only_folder", true,
     [](const QString& dir) {
         QDir(dir).mkdir("ro");
         const QString path = existingWorkbook(dir + "/ro/ranking.xlsx");
         // Read and execute let the workbook be found and read, but nothing can be created in the
         // folder. This must come after the workbook is made.
         QFile::setPermissions(dir + "/ro", QFile::ReadOwner | QFile::ExeOwner);
         return path;
     },
     Outcome::Kind::Ok, Outcome::Kind::WriteFailed},
    {"read_only_folder_without_workbook", true,
     [](const QString& dir) {
         QDir(dir).mkdir("ro");
         // With no workbook there, open has to create one, so it fails here although it succeeds
         // in the case above.
         QFile::setPermissions(dir + "/ro", QFile::ReadOwner | QFile::ExeOwner);
         return dir + "/ro/ranking.xlsx";
     },
     Outcome::Kind::WriteFailed, Outcome::Kind::WriteFailed},
    {"unreadable_file", true,
     [](const QString& dir) {
         const QString path = existingWorkbook(dir + "/ranking.xlsx");
         QFile::setPermissions(path, QFile::WriteOwner);
         return path;
     },
     Outcome::Kind::ReadFailed, Outcome::Kind::ReadFailed},
    // These hold for root too.
    {"folder_is_a_file", false,
     [](const QString& dir) {
         test::writeFile(dir + "/shared-drive", "not a folder");
         return dir + "/shared-drive/ranking.xlsx";
     },
     Outcome::Kind::WriteFailed, Outcome::Kind::WriteFailed},
    {"workbook_is_a_folder", false,
     [](const QString& dir) {
         // The inner folder keeps the directory from being empty, so it cannot simply be removed
         // or replaced by a file.
         QDir(dir).mkpath("ranking.xlsx/inside");
         return dir + "/ranking.xlsx";
     },
     Outcome::Kind::ReadFailed, Outcome::Kind::ReadFailed},
};

class RankingBookWriteFailure : public ::testing::TestWithParam<WriteFailure> {};

TEST_P(RankingBookWriteFailure, ReportsAndChangesNothing) {
    const WriteFailure& c = GetParam();
    // Root passes the permission checks, so the failures these cases expect would not happen.
    if (c.needsPermissions && geteuid() == 0)
        GTEST_SKIP() << "running as root, which ignores file permissions";
    QTemporaryDir dir;
    const QString path = c.setUp(dir.path());
    const auto before = snapshot(dir.path());

    RankingBook book(path);
    const Outcome opened = book.open(0);
    const Outcome modified = book.modify([](Sheet& s) { s.setText(2, 2, "じろう"); }, 0);
    EXPECT_EQ(opened.kind, c.open) << opened.detail.toStdString();
    EXPECT_EQ(modified.kind, c.modify) << modified.detail.toStdString();
    EXPECT_EQ(modified.path, path) << modified.detail.toStdString();
    // Compared after both calls, so neither the failed open nor the failed modify may leave
    // anything behind.
    EXPECT_EQ(snapshot(dir.path()), before);

    // Gives the permissions back so that QTemporaryDir can delete its contents. The checks above
    // are EXPECTs, so this is reached even when one fails. Paths a case did not make are harmless,
    // as the result is ignored.
    for (const QString& p : {dir.filePath("ro"), path})
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RankingBookWriteFailure, ::testing::ValuesIn(kWriteFailures),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(RankingBook, PrintedTableListsEveryCornerAndPlace) {
    QTemporaryDir dir;
    RankingBook book(dir.filePath("ranking.xlsx"));
    ASSERT_TRUE(book.modify(
                        [](Sheet& s) {
                            // Row 2 is first place. The comment holds a real tab and one
                            // backslash, which would break the tab-separated output if they were
                            // not escaped.
                            s.setText(2, 2, "たろう"), s.setNumber(2, 3, 80),
                                s.setText(2, 4, "やった\tね\\");
                            // Row 3 is second place. The name starts with an equals sign and must
                            // come back as text, the score is negative, and the line break must
                            // not split the printed row.
                            s.setText(3, 12, "=はなこ"), s.setNumber(3, 13, -3),
                                s.setText(3, 14, "1行\n2行");
                        },
                        0)
                    .ok());
    QString table;
    ASSERT_TRUE(book.read([&](const Sheet& s) { table = ranking::formatRankingTable(s); }).ok());
    // Empty places are printed too, with score 0, which gives a header and nine rows. The doubled
    // backslashes here stand for the two-character escapes in the output.
    EXPECT_EQ(table, "corner\tplace\tname\tscore\tcomment\n"
                     "mole\t1\tたろう\t80\tやった\\tね\\\\\n"
                     "mole\t2\t\t0\t\n"
                     "mole\t3\t\t0\t\n"
                     "renda\t1\t\t0\t\n"
                     "renda\t2\t\t0\t\n"
                     "renda\t3\t\t0\t\n"
                     "slot\t1\t\t0\t\n"
                     "slot\t2\t=はなこ\t-3\t1行\\n2行\n"
                     "slot\t3\t\t0\t\n");
}

} // namespace
} // namespace store
