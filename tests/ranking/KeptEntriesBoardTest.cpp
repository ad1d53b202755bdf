// SPDX-License-Identifier: GPL-3.0-or-later
// The register boards and start-up with entries kept on this computer: a save
// that fails keeps the entry (but not after the player's Cancel), the next
// registration that succeeds or the next start puts it in once, and start-up
// stays quiet while the workbook still cannot be saved.

#include "book/KeptEntries.h"
#include "book/RankingBook.h"
#include "shell/ScriptedGame.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using store::Corner;
using store::KeptEntries;
using store::Place;
using store::Places;
using store::RankingBook;
using store::Sheet;

namespace store {
std::ostream& operator<<(std::ostream& os, const Place& p);
} // namespace store

namespace {

// A whole game on scripted services whose entries are kept in a scratch folder.
class Game : public shell::ScriptedGame {
  public:
    explicit Game(QString workbook = {}) : ScriptedGame(std::move(workbook)) {
        rankings().setKeptFolder(data);
    }

    void registerEntry(const char* board, const Place& entry) {
        shared().newna = entry.name;
        shared().newpnt = entry.score;
        shared().newkomen = entry.comment;
        for (forms::Screen* open : rt().openScreens())
            rt().close(*open); // the board loads again at its next opening
        rt().open(QString::fromLatin1(board));
    }
    void start() { rankings().saveKeptEntries(); }
    std::vector<Place> kept() {
        KeptEntries entries(data, workbook);
        entries.load();
        std::vector<Place> places;
        for (const auto& e : entries.loaded())
            places.push_back(e.place);
        return places;
    }
    Places places(Corner corner) {
        Places places{};
        RankingBook(workbook).read([&](const Sheet& s) { places = store::readPlaces(s, corner); });
        return places;
    }
    void damageWorkbook() {
        QFile f(workbook);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a workbook");
    }

    const QString data = dir.filePath(QStringLiteral("data"));
    const QString workbook = rankingPath();
};

const Place kD{"D", 80, "d"};

} // namespace

TEST(KeptEntriesOnBoards, AFailedSaveKeepsTheEntryUnlessThePlayerCancelled) {
    const struct {
        const char* what;
        std::function<void(Game&, QLockFile&)> arrange;
        bool kept;
        const char* told; // besides "保存されていません"
    } cases[] = {
        {"damaged workbook",
         [](Game& g, QLockFile&) {
             ASSERT_TRUE(QDir().mkpath(QFileInfo(g.workbook).absolutePath()));
             g.damageWorkbook();
         },
         true, "このパソコンに保管しました"},
        {"folder that cannot be made",
         [](Game& g, QLockFile&) {
             QFile blocker(QFileInfo(g.workbook).absolutePath()); // a file where it goes
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         true, "このパソコンに保管しました"},
        {"damaged workbook and no data folder",
         [](Game& g, QLockFile&) {
             ASSERT_TRUE(QDir().mkpath(QFileInfo(g.workbook).absolutePath()));
             g.damageWorkbook();
             QFile blocker(g.data);
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         false, "このパソコンに記録を保管できませんでした"},
        {"open in a spreadsheet, then Cancel",
         [](Game& g, QLockFile&) {
             ASSERT_TRUE(QDir().mkpath(QFileInfo(g.workbook).absolutePath()));
             QFile owner(QFileInfo(g.workbook)
                             .dir()
                             .filePath(QStringLiteral(".~lock.") +
                                       QFileInfo(g.workbook).fileName() + QStringLiteral("#")));
             ASSERT_TRUE(owner.open(QIODevice::WriteOnly));
             owner.write(",先生,teacher-pc,14.12.2026 10:00,file:///x;");
         },
         true, "このパソコンに保管しました"},
        {"busy, then Cancel",
         [](Game& g, QLockFile& other) {
             ASSERT_TRUE(QDir().mkpath(QFileInfo(g.workbook).absolutePath()));
             ASSERT_TRUE(other.tryLock(0));
         },
         false, "使用中"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        QTemporaryDir share;
        Game g(share.filePath(QStringLiteral("lab/ランキング.xlsx")));
        QLockFile other(g.workbook + QStringLiteral(".lock"));
        k.arrange(g, other);
        g.registerEntry("mogurarank", kD);
        ASSERT_FALSE(g.boxes.messages.isEmpty());
        const QString told = g.boxes.messages.last();
        EXPECT_TRUE(told.contains(QStringLiteral("保存されていません"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8(k.told))) << told.toStdString();
        EXPECT_EQ(told.contains(QStringLiteral("保管しました")), k.kept);
        if (QFileInfo(g.data).isFile()) {
            ASSERT_TRUE(QFile::remove(g.data));
        }
        EXPECT_EQ(g.kept(), k.kept ? std::vector<Place>{kD} : std::vector<Place>{});
    }
}

TEST(KeptEntriesOnBoards, TheNextRegistrationPutsKeptEntriesInFirstAndOnce) {
    Game g;
    g.damageWorkbook();
    g.registerEntry("renrank", kD);
    ASSERT_EQ(g.kept(), std::vector<Place>{kD});

    ASSERT_TRUE(QFile::remove(g.workbook)); // mended: a new workbook is made
    g.boxes.messages.clear();
    // Equal scores: the entry kept from the earlier game stays above.
    g.registerEntry("renrank", {"E", 80, "e"});
    g.registerEntry("surotorank", {"F", 3, "f"});
    EXPECT_TRUE(g.boxes.messages.isEmpty()) << g.boxes.messages.join(u'|').toStdString();
    EXPECT_EQ(g.places(Corner::Renda), (Places{{kD, {"E", 80, "e"}, {}}}));
    EXPECT_EQ(g.places(Corner::Slot)[0], (Place{"F", 3, "f"}));
    EXPECT_TRUE(g.kept().empty());
}

TEST(KeptEntriesOnBoards, StartUpSavesKeptEntriesAndIsQuietWhileTheWorkbookIsStillUnusable) {
    Game g;
    ASSERT_TRUE(KeptEntries(g.data, g.workbook).keep(Corner::Slot, kD).ok());
    g.damageWorkbook();
    g.start();
    EXPECT_TRUE(g.boxes.messages.isEmpty());
    EXPECT_EQ(g.kept(), std::vector<Place>{kD}) << "still kept";

    ASSERT_TRUE(QFile::remove(g.workbook));
    g.start();
    EXPECT_TRUE(g.boxes.messages.isEmpty());
    EXPECT_EQ(g.places(Corner::Slot)[0], kD);
    EXPECT_TRUE(g.kept().empty());
    g.start();
    EXPECT_EQ(g.places(Corner::Slot)[1], Place{}) << "never twice";

    // A file of kept entries that cannot be read is worth a word.
    {
        QFile f(KeptEntries(g.data, g.workbook).filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{");
    }
    g.start();
    ASSERT_EQ(g.boxes.messages.size(), 1);
    EXPECT_TRUE(g.boxes.messages[0].contains(KeptEntries(g.data, g.workbook).filePath()));
    EXPECT_TRUE(g.boxes.messages[0].contains(QStringLiteral(".damaged-")));
    EXPECT_FALSE(g.boxes.messages[0].contains(QStringLiteral("xlsx"))) << "not a workbook";
    g.start();
    EXPECT_EQ(g.boxes.messages.size(), 1) << "told once";
}

// Reading and saving the workbook happen as busy work, off the interface thread,
// so a share that stalls never freezes the window: every piece that takes a
// second or more shows its box.
TEST(KeptEntriesOnBoards, EveryWorkbookReadAndSaveIsBusyWork) {
    Game g;
    g.boxes.busyTimes = {forms::kBusyBoxAfterMs, forms::kBusyBoxAfterMs, forms::kBusyBoxAfterMs};
    const QString reading = QStringLiteral("ランキングを読み込んでいます…");
    const QString saving = QStringLiteral("保存しています…");

    g.registerEntry("renrank", kD);
    EXPECT_EQ(g.boxes.busyBoxes, (QStringList{reading, saving}));
    EXPECT_EQ(g.places(Corner::Renda)[0], kD);

    g.boxes.busyBoxes.clear();
    for (forms::Screen* open : g.rt().openScreens())
        g.rt().close(*open);
    g.rt().open(QStringLiteral("rentest"));
    EXPECT_EQ(g.boxes.busyBoxes, QStringList{reading});
}
