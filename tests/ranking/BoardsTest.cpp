// SPDX-License-Identifier: GPL-3.0-or-later
// The ranking boards: insertion of the pending entry, write-back, the cleared
// pending entry, view-only boards that touch nothing, and what the player sees
// when the workbook cannot be read or written.

#include "Harness.h"

#include "book/RankingBook.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <gtest/gtest.h>

using store::Corner;
using store::RankingBook;
using store::Sheet;

namespace {

struct Row {
    QString name;
    int score;
    QString comment;
    bool operator==(const Row&) const = default;
};
using Rows = std::vector<Row>;

// Lets gtest print a failed comparison as readable rows. It stands in the namespace of Row because
// that is where the lookup finds it.
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << '(' << r.name.toStdString() << ' ' << r.score << ' ' << r.comment.toStdString()
              << ')';
}

// Rankings start at sheet row 2, so rows[0] goes there and rows[2] to row 4. An empty list writes
// no cells. A failed ASSERT leaves only this helper, not the test that called it.
void writeRows(const QString& path, Corner corner, const Rows& rows) {
    const auto col = store::columnsOf(corner);
    ASSERT_TRUE(RankingBook(path)
                    .modify([&](Sheet& s) {
                        for (int i = 0; i < int(rows.size()); ++i) {
                            s.setText(2 + i, col.name, rows[i].name);
                            s.setNumber(2 + i, col.score, rows[i].score);
                            s.setText(2 + i, col.comment, rows[i].comment);
                        }
                    })
                    .ok());
}

// Reads through score(), which also makes a number of text cells and gives 0 for empty ones, so
// three rows come back even from a blank ranking. If the read fails before the callback runs, the
// result is empty and cannot equal three expected rows.
Rows readRows(const QString& path, Corner corner) {
    Rows rows;
    const auto col = store::columnsOf(corner);
    RankingBook(path).read([&](const Sheet& s) {
        for (int r = 2; r <= 4; ++r)
            rows.push_back({s.text(r, col.name), s.score(r, col.score), s.text(r, col.comment)});
    });
    return rows;
}

// Index 0 to 2 on the board corresponds to sheet rows 2 to 4, so the result can be compared
// directly with readRows().
Rows shownRows(Harness& h, const char* board) {
    Rows rows;
    for (int i = 0; i < 3; ++i)
        rows.push_back({h.c(board, "na", i).caption(), h.c(board, "pnt", i).integer(),
                        h.c(board, "komen", i).caption()});
    return rows;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hands the entry over as the game screens do, through the three shared fields. They must be set
// before the board opens, because the board takes them in while loading.
void registerEntry(Harness& h, const char* board, const QString& name, qint16 score,
                   const QString& comment) {
    h.shared().newna = name;
    h.shared().newpnt = score;
    h.shared().newkomen = comment;
    h.open(board);
}

// Half-width katakana, a DEL control character and a trailing full-width blank: characters that a
// careless round trip through the workbook would change or trim.
const QString kOddComment = QString::fromUtf8("(´・ω・`)ｼｮﾎﾞｰﾝ\x7f\u3000");
const Rows kABC = {{"A", 100, kOddComment}, {"B", 70, "b"}, {"C", 50, "c"}};

} // namespace

// An entry goes above a row only when its score is strictly higher, so on a tie the older row
// keeps its place. With 100, 70 and 50 on the board, 100 comes second and 50 stays outside.
// Whatever was third drops off when a place is taken. Empty rows count as 0, so on an empty
// ranking 0 is outside and 1 comes first.
TEST(RankingBoards, RegisterBoardInsertsStrictlyWritesBackAndClearsTheEntry) {
    const struct {
        const char* what;
        Rows before;
        int score;
        Rows after; // the entry is ("D", score, "d")
        bool outside;
    } cases[] = {
        {"between first and second",
         kABC,
         80,
         {{"A", 100, kOddComment}, {"D", 80, "d"}, {"B", 70, "b"}},
         false},
        {"equal to the first",
         kABC,
         100,
         {{"A", 100, kOddComment}, {"D", 100, "d"}, {"B", 70, "b"}},
         false},
        {"above the first",
         kABC,
         101,
         {{"D", 101, "d"}, {"A", 100, kOddComment}, {"B", 70, "b"}},
         false},
        {"between second and third",
         kABC,
         60,
         {{"A", 100, kOddComment}, {"B", 70, "b"}, {"D", 60, "d"}},
         false},
        {"equal to the third", kABC, 50, kABC, true},
        {"below the third", kABC, -5, kABC, true},
        {"zero on an empty ranking", {}, 0, {{"", 0, ""}, {"", 0, ""}, {"", 0, ""}}, true},
        {"one on an empty ranking", {}, 1, {{"D", 1, "d"}, {"", 0, ""}, {"", 0, ""}}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Harness h;
        // Written even when there are no rows, so the empty cases run on an existing workbook
        // without entries.
        writeRows(h.rankingPath(), Corner::Renda, k.before);
        registerEntry(h, "renrank", "D", qint16(k.score), "d");
        ASSERT_TRUE(h.isOpen("renrank"));
        EXPECT_EQ(shownRows(h, "renrank"), k.after);
        EXPECT_EQ(readRows(h.rankingPath(), Corner::Renda), k.after)
            << "written back in every case";
        EXPECT_EQ(h.boxes.messages, k.outside ? QStringList{"ランキング外でした"} : QStringList{});
        // The pending entry is reset whether or not it got a place. Otherwise opening the board
        // again would register it a second time.
        EXPECT_EQ(h.shared().newpnt, 0);
        EXPECT_EQ(h.shared().newna, QStringLiteral("0"));
        EXPECT_EQ(h.shared().newkomen, QStringLiteral("0"));
        // This is the third row as it was before the insertion: "C" for a score of 80, although C
        // is no longer on the board by then.
        EXPECT_EQ(h.shared().cellna, k.before.empty() ? QString() : k.before[2].name)
            << "holds the third row read";
    }
}

TEST(RankingBoards, ScoresTypedAsTextKeepTheirPlaceAndCellsThatDoNotMoveAreNotRewritten) {
    // As typed in a spreadsheet, with half-width or full-width digits.
    for (const QString& typed :
         {QStringLiteral("120"), QStringLiteral("１２０"), QStringLiteral("１２０点")}) {
        SCOPED_TRACE(typed.toStdString());
        Harness h;
        ASSERT_TRUE(RankingBook(h.rankingPath())
                        .modify([&](Sheet& s) {
                            // Columns 7, 8 and 9 are the name, score and comment of this corner.
                            // Row 4 stays empty, so B can move down into it.
                            s.setText(2, 7, "先生"), s.setText(2, 8, typed),
                                s.setText(2, 9, "手入力");
                            s.setText(3, 7, "B"), s.setText(3, 8, "たくさん"), s.setText(3, 9, "b");
                        })
                        .ok());
        registerEntry(h, "renrank", "D", 80, "d");
        // All three spellings read as 120 and stay above 80. The word in B's score cell has no
        // digits and reads as 0, so the new entry takes the second place.
        EXPECT_EQ(shownRows(h, "renrank"),
                  (Rows{{"先生", 120, "手入力"}, {"D", 80, "d"}, {"B", 0, "b"}}));
        QString first, moved;
        ASSERT_TRUE(RankingBook(h.rankingPath())
                        .read([&](const Sheet& s) {
                            first = s.text(2, 8);
                            moved = s.text(4, 8);
                            // number() finds nothing in a text cell, so this shows that the first
                            // score was not turned into a numeric cell. The text itself is
                            // compared below.
                            EXPECT_FALSE(s.number(2, 8)) << "the typed text is left as it was";
                        })
                        .ok());
        EXPECT_EQ(first, typed);
        EXPECT_EQ(moved, "0") << "an unreadable score that moves down goes as the 0 it reads as";
    }
}

TEST(RankingBoards, EachCornerWritesOnlyItsOwnColumns) {
    const struct {
        const char* board;
        Corner corner;
    } cases[] = {
        {"renrank", Corner::Renda}, {"mogurarank", Corner::Mole}, {"surotorank", Corner::Slot}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.board);
        Harness h;
        // Every corner gets the same rows, so a write into a neighbour's columns shows up as a
        // difference there.
        for (Corner c : store::kAllCorners)
            writeRows(h.rankingPath(), c, kABC);
        // 200 beats all the rows, so every row of the corner is rewritten, the case with the most
        // cells to get wrong. A name like "=1+1" must come back as plain text and not as a
        // formula.
        registerEntry(h, k.board, "=1+1", 200, "@a");
        for (Corner c : store::kAllCorners) {
            const Rows expected =
                c == k.corner ? Rows{{"=1+1", 200, "@a"}, kABC[0], kABC[1]} : kABC;
            EXPECT_EQ(readRows(h.rankingPath(), c), expected);
        }
    }
}

TEST(RankingBoards, ViewOnlyBoardsShowTheRowsAndLeaveTheFileUntouched) {
    const struct {
        const char* board;
        Corner corner;
    } cases[] = {
        {"rentest", Corner::Renda}, {"moguratest", Corner::Mole}, {"surototest", Corner::Slot}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.board);
        Harness h;
        writeRows(h.rankingPath(), k.corner, kABC);
        const QByteArray before = bytesOf(h.rankingPath());
        h.open(k.board);
        EXPECT_EQ(shownRows(h, k.board), kABC);
        // The bytes are compared, not the cells, because saving the same rows again would also
        // count as touching the file.
        EXPECT_EQ(bytesOf(h.rankingPath()), before);
        EXPECT_TRUE(h.boxes.messages.isEmpty());
        ASSERT_TRUE(h.shared().book);
    }
}

TEST(RankingBoards, ViewOnlyBoardReadsAMissingWorkbookAsEmptyAndCreatesNothing) {
    QTemporaryDir dir;
    // In a folder that is there, a workbook not made yet reads as empty; a
    // folder that is not there (a typo, a share not connected) is told.
    for (const bool folderThere : {true, false}) {
        SCOPED_TRACE(folderThere);
        const QString folder =
            dir.filePath(folderThere ? QStringLiteral("lab") : QStringLiteral("typo/ランキング"));
        // Only the first case makes its folder. In the second the whole path is absent.
        ASSERT_TRUE(!folderThere || QDir().mkpath(folder));
        Harness h(folder + QStringLiteral("/ランキング.xlsx"));
        h.open("rentest");
        EXPECT_EQ(shownRows(h, "rentest"), (Rows{{"", 0, ""}, {"", 0, ""}, {"", 0, ""}}));
        EXPECT_EQ(h.boxes.messages.size(), folderThere ? 0 : 1);
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/ランキング.xlsx")));
    }
    // Not even the upper part of the mistyped path may be created, so the check is on "typo"
    // itself.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("typo"))));
}

namespace {

// A pupil's box names the workbook by its file name; the folder it stands in (a long path
// through a share's mount) is the teacher's business.
bool namesTheWorkbookByItsName(const QString& told, const QString& workbook) {
    const QFileInfo file(workbook);
    // The name has to appear in its corner brackets, and the absolute folder path must not appear
    // anywhere in the message.
    return told.contains(QStringLiteral("「%1」").arg(file.fileName())) &&
           !told.contains(file.absolutePath());
}

} // namespace

TEST(RankingBoards, ViewOnlyBoardSaysWhyAnUnreadableWorkbookShowsNoRows) {
    Harness h;
    {
        // The inner block closes the file, so the text is on disk before the board tries to read
        // it.
        QFile f(h.rankingPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a workbook");
    }
    h.open("moguratest");
    EXPECT_EQ(shownRows(h, "moguratest"), (Rows{{"", 0, ""}, {"", 0, ""}, {"", 0, ""}}));
    ASSERT_EQ(h.boxes.messages.size(), 1);
    EXPECT_TRUE(namesTheWorkbookByItsName(h.boxes.messages[0], h.rankingPath()))
        << h.boxes.messages[0].toStdString();
    // Viewing must not repair or replace the damaged file.
    EXPECT_EQ(bytesOf(h.rankingPath()), QByteArray("this is not a workbook"));
}

TEST(RankingBoards, UnreadableWorkbookIsReportedKeptAndTheEntryShownAsUnsaved) {
    Harness h;
    {
        QFile f(h.rankingPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a workbook");
    }
    const QByteArray before = bytesOf(h.rankingPath());
    registerEntry(h, "renrank", "D", 80, "d");
    EXPECT_EQ(bytesOf(h.rankingPath()), before);
    // Other messages may come before the one about saving, so only the last is examined.
    ASSERT_FALSE(h.boxes.messages.isEmpty());
    EXPECT_TRUE(h.boxes.messages.last().contains(QStringLiteral("保存されていません")));
    EXPECT_TRUE(namesTheWorkbookByItsName(h.boxes.messages.last(), h.rankingPath()))
        << h.boxes.messages.last().toStdString();
    // None of the rows could be read, so they count as empty and 80 takes the first place on the
    // screen, although nothing was saved.
    EXPECT_EQ(shownRows(h, "renrank")[0], (Row{"D", 80, "d"}));
    // The pending entry is cleared after a failed save as well.
    EXPECT_EQ(h.shared().newpnt, 0);
}

TEST(RankingBoards, BusyLockAsksToRetryWithoutHoldingTheLockAndCancelLeavesTheEntryUnsaved) {
    Harness h;
    writeRows(h.rankingPath(), Corner::Renda, kABC);
    // Plays another copy of the game by holding the lock file next to the workbook, whose name is
    // the workbook's path with ".lock" added. tryLock(0) does not wait, so the test stops at once
    // if the lock cannot be had.
    QLockFile other(h.rankingPath() + QStringLiteral(".lock"));
    ASSERT_TRUE(other.tryLock(0));
    const QByteArray before = bytesOf(h.rankingPath());
    h.boxes.retries = {true, false}; // retry once, then give up
    registerEntry(h, "renrank", "D", 80, "d");
    // The first answer, true, leads to another attempt that finds the lock still held and asks
    // again. The second, false, gives up, which makes two prompts and one message.
    EXPECT_EQ(h.boxes.prompts.size(), 2);
    EXPECT_EQ(bytesOf(h.rankingPath()), before);
    ASSERT_EQ(h.boxes.messages.size(), 1);
    EXPECT_TRUE(h.boxes.messages[0].contains(QStringLiteral("保存されていません")));

    // Once the other copy lets go, a registration goes through.
    other.unlock();
    // Uses a different board, as renrank is still open and would not load again. The slot corner
    // has no rows yet, so a score of 5 is enough for first place.
    registerEntry(h, "surotorank", "E", 5, "e");
    EXPECT_EQ(readRows(h.rankingPath(), Corner::Slot)[0], (Row{"E", 5, "e"}));
}

TEST(RankingBoards, BackButtonsLeadToTheirCornerMenu) {
    const struct {
        const char* board;
        const char* menu;
    } cases[] = {{"renrank", "renda"},     {"rentest", "renda"},     {"mogurarank", "mogura"},
                 {"moguratest", "mogura"}, {"surotorank", "suroto"}, {"surototest", "suroto"}};
    for (const auto& k : cases) {
        Harness h;
        // Each board is opened directly, without passing through a menu, so the way back cannot
        // depend on where the player came from.
        h.open(k.board);
        h.click(k.board, "Command1");
        EXPECT_EQ(h.openScreens(), QStringList{k.menu}) << k.board;
    }
}
