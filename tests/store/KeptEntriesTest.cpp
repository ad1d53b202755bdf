// SPDX-License-Identifier: GPL-3.0-or-later
// Entries kept on this computer: the rule that places an entry, keeping and
// reading back any text, merging once into the workbook (also after a process
// died between the save and forgetting), and files that cannot be written or
// read.

#include "book/KeptEntries.h"
#include "book/RankingBook.h"
#include "store/XlsxTestSupport.h"
#include "ranking/Messages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>

using store::Corner;
using store::KeptEntries;
using store::Place;
using store::Places;
using store::RankingBook;
using store::Reason;
using store::Sheet;

namespace store {
// gtest finds this printer by argument-dependent lookup, so it has to sit in the namespace of
// Place. A failed comparison then shows entries such as (D 80 d) instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Place& p) {
    return os << '(' << p.name.toStdString() << ' ' << p.score << ' ' << p.comment.toStdString()
              << ')';
}
} // namespace store

namespace {

// The starting table of most tests. The gaps between its scores decide the worked cases: 80 lands
// second, 60 third, and 10 nowhere.
const Places kABC = {{{"A", 100, "a"}, {"B", 70, "b"}, {"C", 50, "c"}}};

// EXPECT is used because ASSERT needs a function returning void. If the read fails, the caller
// gets value-initialised places, not garbage, and its own comparison still runs.
Places placesIn(const QString& workbook, Corner corner) {
    Places places{};
    EXPECT_TRUE(RankingBook(workbook)
                    .read([&](const Sheet& s) { places = store::readPlaces(s, corner); })
                    .ok());
    return places;
}

// Tests call this on a path where no workbook exists yet, so it also relies on modify() creating
// one. ASSERT leaves only this helper; the calling test goes on.
void putPlaces(const QString& workbook, Corner corner, const Places& places) {
    ASSERT_TRUE(RankingBook(workbook)
                    .modify([&](Sheet& s) { store::writePlaces(s, corner, places); })
                    .ok());
}

// What a successful registration does with the kept entries, stopping short of
// forgetting them when `forget` is false, as a process killed in between would.
void saveKept(const QString& folder, const QString& workbook, bool forget = true) {
    KeptEntries kept(folder, workbook);
    // The order is what makes a merge happen once. Entries are loaded and merged within the edit,
    // so they meet the table as it is at that moment; markSaving() runs after the edit and before
    // the workbook is replaced; forgetting waits until modify() has reported success. Forgetting
    // any earlier would lose the entries if the save failed.
    ASSERT_TRUE(RankingBook(workbook)
                    .modify(
                        [&](Sheet& s) {
                            ASSERT_TRUE(kept.load().ok());
                            kept.mergeInto(s);
                        },
                        RankingBook::kDefaultLockWaitMs, [&] { kept.markSaving(); })
                    .ok());
    if (forget) {
        ASSERT_TRUE(kept.forget().ok());
    }
}

std::vector<Place> keptPlaces(const QString& folder, const QString& workbook) {
    // A new object reads the file afresh, so the result shows what is on disk and not what an
    // earlier object remembers. Corners are dropped, so callers keep to one corner.
    KeptEntries kept(folder, workbook);
    EXPECT_TRUE(kept.load().ok());
    std::vector<Place> places;
    for (const auto& e : kept.loaded())
        places.push_back(e.place);
    return places;
}

struct Folders {
    // Must stay the first member: the two paths below are initialised from it, in order of
    // declaration. Only the temporary folder exists at first; the data folder and the workbook are
    // left for the code under test to create.
    QTemporaryDir dir;
    QString data = dir.filePath(QStringLiteral("data"));
    QString workbook = dir.filePath(QStringLiteral("ランキング.xlsx"));
};

} // namespace

TEST(KeptEntries, PlaceEntryTakesTheFirstPlaceItBeatsStrictly) {
    const struct {
        // Covers both sides of a tie. 100 does not beat A's 100 but beats B's 70, so it goes to
        // index 1 and C drops out; 50 only equals C, so the result is -1 and the table stays as it
        // was.
        qint16 score;
        int place;
        Places after; // the entry is ("D", score, "d")
    } cases[] = {
        {101, 0, {{{"D", 101, "d"}, {"A", 100, "a"}, {"B", 70, "b"}}}},
        {100, 1, {{{"A", 100, "a"}, {"D", 100, "d"}, {"B", 70, "b"}}}},
        {60, 2, {{{"A", 100, "a"}, {"B", 70, "b"}, {"D", 60, "d"}}}},
        {50, -1, kABC},
    };
    for (const auto& k : cases) {
        // placeEntry() changes the table it is given, so each case starts from its own copy.
        Places places = kABC;
        EXPECT_EQ(store::placeEntry(places, {"D", k.score, "d"}), k.place) << k.score;
        EXPECT_EQ(places, k.after) << k.score;
    }
}

TEST(KeptEntries, KeepsAnyTextAsTheWorkbookWouldHoldIt) {
    Folders f;
    // Characters that are easily lost on the way: a control character, text that looks like a
    // spreadsheet escape for "A", a tab, a surrogate without its partner, which has no valid UTF-8
    // form, and a private-use character. The \x7f escape ends at the underscore, as that is no hex
    // digit.
    const QString odd = QStringLiteral("(´・ω・`)\x7f_x0041_\t") + QChar(0xD800) + QChar(0xF8F0);
    // Longer than a cell may hold, so the entry should come back cut to its first kMaxCellChars
    // characters. The scores in the cases below are the two ends of the 16-bit range.
    const QString long40k(40000, QChar(u'長'));
    const struct {
        Corner corner;
        Place entry;
        Place keptAs;
    } cases[] = {
        {Corner::Mole, {"たろう", 80, odd}, {"たろう", 80, odd}},
        {Corner::Renda, {"", -32768, ""}, {"", -32768, ""}},
        {Corner::Slot, {long40k, 32767, "x"}, {long40k.left(store::kMaxCellChars), 32767, "x"}},
    };
    for (const auto& k : cases)
        ASSERT_TRUE(KeptEntries(f.data, f.workbook).keep(k.corner, k.entry).ok());

    KeptEntries kept(f.data, f.workbook);
    ASSERT_TRUE(kept.load().ok());
    // Has to be an ASSERT, since the loop below indexes loaded() by the number of cases. Every
    // entry was kept through an object of its own, so the count also shows that keep() adds to the
    // file instead of replacing it.
    ASSERT_EQ(kept.loaded().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(kept.loaded()[i].corner, cases[i].corner);
        EXPECT_EQ(kept.loaded()[i].place, cases[i].keptAs);
    }
    EXPECT_TRUE(QFileInfo(kept.filePath()).absolutePath() == QDir(f.data).absolutePath());
}

TEST(KeptEntries, MergePlacesEachByScoreAgainstTheTopThreeOfThatMomentAndOnlyOnce) {
    Folders f;
    putPlaces(f.workbook, Corner::Mole, kABC);
    // Used for keeping only. The merge goes through a separate object in saveKept(), so everything
    // passes through the file.
    KeptEntries keeper(f.data, f.workbook);
    // Kept in this order: the first of two equal scores stays above the other.
    ASSERT_TRUE(keeper.keep(Corner::Mole, {"D", 80, "d"}).ok());
    ASSERT_TRUE(keeper.keep(Corner::Mole, {"E", 80, "e"}).ok());
    ASSERT_TRUE(keeper.keep(Corner::Mole, {"F", 10, "f"}).ok()); // beats nobody: dropped
    ASSERT_TRUE(keeper.keep(Corner::Slot, {"G", 5, "g"}).ok());

    saveKept(f.data, f.workbook);
    // D with 80 beats B and makes the table A, D, B. E with 80 only ties with D but beats B, which
    // gives A, D, E. F with 10 beats none of them.
    const Places mole = {{{"A", 100, "a"}, {"D", 80, "d"}, {"E", 80, "e"}}};
    EXPECT_EQ(placesIn(f.workbook, Corner::Mole), mole);
    EXPECT_EQ(placesIn(f.workbook, Corner::Slot)[0], (Place{"G", 5, "g"}));
    // F found no place, yet it is forgotten with the others; otherwise it would be tried again at
    // every save.
    EXPECT_TRUE(keptPlaces(f.data, f.workbook).empty());
    EXPECT_FALSE(QFileInfo::exists(keeper.filePath())) << "an emptied file goes";

    // The kept file is gone by now, so this also shows that loading without a file counts as
    // success.
    saveKept(f.data, f.workbook); // nothing left to put in
    EXPECT_EQ(placesIn(f.workbook, Corner::Mole), mole);
}

TEST(KeptEntries, ADeathBetweenTheSaveAndForgettingPutsNothingInTwice) {
    Folders f;
    putPlaces(f.workbook, Corner::Renda, kABC);
    ASSERT_TRUE(KeptEntries(f.data, f.workbook).keep(Corner::Renda, {"D", 80, "d"}).ok());
    ASSERT_TRUE(KeptEntries(f.data, f.workbook).keep(Corner::Renda, {"E", 60, "e"}).ok());

    // D takes second place and pushes C out, so E with 60 now faces B's 70 and finds no place,
    // though it would have beaten C. Both entries stay in the kept file.
    saveKept(f.data, f.workbook, /*forget=*/false);
    const Places saved = {{{"A", 100, "a"}, {"D", 80, "d"}, {"B", 70, "b"}}};
    ASSERT_EQ(placesIn(f.workbook, Corner::Renda), saved);
    ASSERT_EQ(keptPlaces(f.data, f.workbook).size(), 2u) << "still kept after the death";

    // Start-up after the death: D is found in the workbook and counts as saved.
    saveKept(f.data, f.workbook);
    // Placed by score alone, D would tie with its own first copy, beat B and give A, D, D.
    EXPECT_EQ(placesIn(f.workbook, Corner::Renda), saved);
    EXPECT_TRUE(keptPlaces(f.data, f.workbook).empty());
}

TEST(KeptEntries, AnEntryEqualToOneAlreadyPlacedGoesInAsWell) {
    Folders f;
    putPlaces(f.workbook, Corner::Renda, kABC);
    // The same player with the same score and comment, a second time.
    ASSERT_TRUE(KeptEntries(f.data, f.workbook).keep(Corner::Renda, {"B", 70, "b"}).ok());
    saveKept(f.data, f.workbook);
    // The new B ties with the old one and beats C, so it goes in third. Unlike D in the test
    // before, it was never marked as saving, so an equal row in the workbook must not count as
    // proof that it was saved.
    EXPECT_EQ(placesIn(f.workbook, Corner::Renda),
              (Places{{{"A", 100, "a"}, {"B", 70, "b"}, {"B", 70, "b"}}}));
}

TEST(KeptEntries, ASaveCutShortBeforeTheRenameLeavesTheEntriesToGoInNextTime) {
    Folders f;
    putPlaces(f.workbook, Corner::Mole, kABC);
    ASSERT_TRUE(KeptEntries(f.data, f.workbook).keep(Corner::Mole, {"D", 80, "d"}).ok());
    // Marked as saving, then the process dies before the workbook is replaced.
    KeptEntries kept(f.data, f.workbook);
    // The exception stands in for the death of the process. It leaves modify() from the last
    // callback, after the mark is written but before the workbook is replaced.
    EXPECT_THROW(RankingBook(f.workbook)
                     .modify(
                         [&](Sheet& s) {
                             ASSERT_TRUE(kept.load().ok());
                             kept.mergeInto(s);
                         },
                         0,
                         [&] {
                             kept.markSaving();
                             throw std::runtime_error("the process dies here");
                         }),
                 std::runtime_error);
    EXPECT_EQ(placesIn(f.workbook, Corner::Mole), kABC) << "not replaced";
    ASSERT_EQ(keptPlaces(f.data, f.workbook), (std::vector<Place>{{"D", 80, "d"}}));

    // The entry carries the mark but is not in the workbook, so it has to go in. The mark alone
    // must not count as saved, just as an equal row alone must not.
    saveKept(f.data, f.workbook);
    EXPECT_EQ(placesIn(f.workbook, Corner::Mole),
              (Places{{{"A", 100, "a"}, {"D", 80, "d"}, {"B", 70, "b"}}}));
}

TEST(KeptEntries, ForgettingLeavesWhatAnotherCopyKeptMeanwhile) {
    Folders f;
    ASSERT_TRUE(KeptEntries(f.data, f.workbook).keep(Corner::Slot, {"D", 8, "d"}).ok());
    KeptEntries kept(f.data, f.workbook);
    // This object knows of D only. E arrives in the same file after the load, so forget() has to
    // remove the entries it loaded and not the whole file.
    ASSERT_TRUE(kept.load().ok());
    ASSERT_TRUE(RankingBook(f.workbook).modify([&](Sheet& s) { kept.mergeInto(s); }).ok());
    ASSERT_TRUE(KeptEntries(f.data, f.workbook).keep(Corner::Slot, {"E", 9, "e"}).ok());
    ASSERT_TRUE(kept.forget().ok());
    EXPECT_EQ(keptPlaces(f.data, f.workbook), (std::vector<Place>{{"E", 9, "e"}}));
}

TEST(KeptEntries, EntriesKeptWhileTheShareWasAwayAreFoundOnceItIsBack) {
    Folders f;
    // The workbook is reached through a link that leads nowhere yet, as a
    // share that is not mounted.
    const QString link = f.dir.filePath(QStringLiteral("share"));
    const QString workbook = link + QStringLiteral("/ランキング.xlsx");
    // Taken before the link exists. The name of the kept file depends on where the workbook's path
    // leads, so the same path gives another name later.
    const QString keptWhileAway = KeptEntries(f.data, workbook).filePath();
    ASSERT_TRUE(KeptEntries(f.data, workbook).keep(Corner::Mole, {"D", 80, "d"}).ok());

    ASSERT_TRUE(QDir(f.dir.path()).mkdir(QStringLiteral("server")));
    ASSERT_TRUE(QFile::link(f.dir.filePath(QStringLiteral("server")), link));
    // A precondition of the test: with equal names, finding the entry again would prove nothing.
    // Here saveKept() has to find it under the earlier name and then remove that file too.
    ASSERT_NE(KeptEntries(f.data, workbook).filePath(), keptWhileAway) << "resolves elsewhere now";
    saveKept(f.data, workbook);
    EXPECT_EQ(placesIn(workbook, Corner::Mole)[0], (Place{"D", 80, "d"}));
    EXPECT_FALSE(QFileInfo::exists(keptWhileAway));
}

TEST(KeptEntries, AFolderThatCannotBeMadeIsAFailureAndADamagedFileMovesAside) {
    Folders f;
    {
        // The inner block closes the file before keep() runs into it.
        QFile blocker(f.data);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder goes
    }
    const store::Outcome refused = KeptEntries(f.data, f.workbook).keep(Corner::Mole, {"D", 1, ""});
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.reason, Reason::CannotCreateFolder);
    EXPECT_FALSE(ranking::keptFileProblem(refused).isEmpty());
    EXPECT_EQ(KeptEntries({}, f.workbook).keep(Corner::Mole, {"D", 1, ""}).reason,
              Reason::CannotCreateFolder)
        << "no data folder is no reason to write into the current one";
    ASSERT_TRUE(QFile::remove(f.data));

    const QString path = KeptEntries(f.data, f.workbook).filePath();
    ASSERT_TRUE(QDir().mkpath(f.data));
    // Two kinds of damage: JSON that breaks off inside an entry, and whole JSON whose top level is
    // an array instead of an object.
    for (const QByteArray& damaged :
         {QByteArray("{\"format\":1,\"entries\":[{\"corner\":\"mole\""), QByteArray("[]")}) {
        SCOPED_TRACE(damaged.toStdString());
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(damaged);
        }
        KeptEntries kept(f.data, f.workbook);
        const store::Outcome read = kept.load();
        EXPECT_EQ(read.reason, Reason::Damaged);
        EXPECT_EQ(read.path, path);
        EXPECT_TRUE(kept.loaded().empty());

        // Keeping must still work over a damaged file. The new entry ends up alone in a fresh
        // file, and the old bytes lie next to it under another name.
        ASSERT_TRUE(KeptEntries(f.data, f.workbook).keep(Corner::Mole, {"D", 1, ""}).ok());
        EXPECT_EQ(keptPlaces(f.data, f.workbook), (std::vector<Place>{{"D", 1, ""}}));
        const QStringList aside = QDir(f.data).entryList({QStringLiteral("*.damaged-*")});
        ASSERT_EQ(aside.size(), 1);
        QFile old(QDir(f.data).filePath(aside[0]));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), damaged) << "the damaged file is kept as it was";
        old.close();
        // Both files go before the next round, which again expects exactly one file set aside.
        ASSERT_TRUE(old.remove());
        ASSERT_TRUE(QFile::remove(path));
    }
}

TEST(KeptEntries, AnEntryThatIsNotWholeIsSetAsideAloneAndTheOthersLoad) {
    Folders f;
    ASSERT_TRUE(KeptEntries(f.data, f.workbook).keep(Corner::Mole, {"D", 1, "d"}).ok());
    const QString path = KeptEntries(f.data, f.workbook).filePath();
    QByteArray bytes = store::test::readFile(path);
    // Well formed except for a corner that does not exist. The trailing comma lets it stand in
    // front of the real entry.
    const QByteArray golf = R"({"id":"x","corner":"golf","name":"","score":1,"comment":""},)";
    // The first brace after "entries" opens D's object, so the list becomes golf, D.
    bytes.insert(bytes.indexOf('{', bytes.indexOf("entries")), golf);
    store::test::writeFile(path, bytes);

    // Must come before the checks below: loading is the step that moves the bad entry out and
    // rewrites the kept file without it.
    EXPECT_EQ(keptPlaces(f.data, f.workbook), (std::vector<Place>{{"D", 1, "d"}}));
    const QStringList aside = QDir(f.data).entryList({QStringLiteral("*.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(store::test::readFile(QDir(f.data).filePath(aside[0])).contains("golf"));
    EXPECT_FALSE(store::test::readFile(path).contains("golf"));
}

TEST(KeptEntries, AKeptFileThatIsNoFileOrFarTooBigIsRefusedWithoutReading) {
    Folders f;
    const QString path = KeptEntries(f.data, f.workbook).filePath();
    ASSERT_TRUE(QDir().mkpath(f.data));
    // Opening a FIFO for reading blocks until someone writes to it, so a load that simply opened
    // the path would hang the test here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    KeptEntries kept(f.data, f.workbook);
    EXPECT_EQ(kept.load().reason, Reason::NotAFile);
    EXPECT_EQ(kept.keep(Corner::Mole, {"D", 1, ""}).reason, Reason::NotAFile);
    // The FIFO has to go first, because opening it for writing would block as well.
    ASSERT_TRUE(QFile::remove(path));

    // 5 MiB of spaces, or 5,242,880 bytes. The same object is used again, so an earlier refusal
    // must not stick to it.
    store::test::writeFile(path, QByteArray(5 << 20, ' '));
    EXPECT_EQ(kept.load().reason, Reason::FileTooLarge);
}
