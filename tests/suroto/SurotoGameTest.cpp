// SPDX-License-Identifier: GPL-3.0-or-later
// The slot machine: the reels' shared cycle, the delayed STOP buttons, the
// judgement of a spin, the two lengths of the clock, retry and back.

#include "SlotMachine.h"

#include "suroto/Symbols.h"

#include <QFile>

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// By store index: the code a stopped reel gets and the points of three alike.
constexpr qint16 kCode[6] = {3, 2, 6, 4, 1, 5};
// Indexed by store place, not by code: place 2 has code 6, and three of it earn 15.
constexpr qint16 kPoints[6] = {5, 2, 15, 7, 1, 10};
const char* const kReelTimers[] = {"Timer2", "Timer3", "Timer4"};

// Starts each test on a freshly opened machine, reached through the menu as a player would reach
// it.
class SurotoMachine : public ::testing::Test {
  protected:
    void SetUp() override {
        // A score other than 0 is planted first, so the 0 checked later can only come from opening
        // the machine.
        h.shared().score = 99;
        h.open("suroto");
        h.click("suroto", "Command1");
        ASSERT_EQ(h.openScreens(), QStringList{"surotomain"});
    }
    QString caption(const char* name) { return m.c(name).caption(); }
    // True only if all three buttons agree with the argument. With one button usable and two
    // locked, both stopsEnabled(true) and stopsEnabled(false) are false, so neither is the
    // opposite of the other.
    bool stopsEnabled(bool enabled) {
        for (int i = 0; i < 3; ++i)
            if (m.stopButton(i).enabled() != enabled)
                return false;
        return true;
    }

    // Must stay declared before m, which keeps a reference to it: members are built in this order
    // and destroyed in reverse.
    Harness h;
    SlotMachine m{h};
};

} // namespace

TEST_F(SurotoMachine, OpensReadyOnDesignCopiesThatLookLikeSymbolsButAreNone) {
    auto& game = m.game();
    EXPECT_EQ(caption("Label2"), u"0"_s);
    EXPECT_EQ(caption("Label4"), u"30"_s);
    EXPECT_TRUE(stopsEnabled(false));
    for (const char* b : {"Command4", "Command5", "Command6"})
        EXPECT_TRUE(m.c(b).enabled()) << b;
    for (const char* t : {"Timer1", "Timer2", "Timer3", "Timer4", "Timer5"})
        EXPECT_FALSE(m.timerRunning(t)) << t;
    // One more than the caption shows. Each clock tick lowers the caption by one, and the game
    // ends on the tick numbered by this count, so the caption can stand at 0 for a second before
    // the 31st tick.
    EXPECT_EQ(game.nokori, 31);
    EXPECT_EQ(game.tokuten, 0);
    EXPECT_EQ(h.shared().score, 0);

    // Each reel is named after what its copy looks like, yet is no symbol.
    const char* const looks[] = {"にやけ顔", "オレンジ", "王冠"};
    for (int i = 0; i < 3; ++i) {
        // shows() compares picture identity, so a copy that only looks like a store symbol gives
        // -1 even though its spoken name is that of the symbol.
        EXPECT_EQ(m.shows(i), -1) << i;
        EXPECT_EQ(m.reel(i).widget()->accessibleName(), QString::fromUtf8(looks[i])) << i;
    }

    // The store: each symbol at its own size, named, out of sight.
    const QSize sizes[6] = {{108, 112}, {91, 85}, {59, 35}, {49, 67}, {65, 68}, {48, 72}};
    const int windowHeight = game.window()->height();
    for (int s = 0; s < 6; ++s) {
        const forms::Control& symbol = m.c("Image4", s);
        EXPECT_EQ(symbol.picture()->pixmap.size(), sizes[s]) << s;
        EXPECT_EQ(symbol.widget()->size(), sizes[s]) << s;
        // Being hidden and lying below the window's lower edge are checked separately; either
        // alone would keep the store out of sight.
        EXPECT_GE(symbol.widget()->y(), windowHeight) << s;
        EXPECT_FALSE(symbol.widget()->isVisible()) << s;
        EXPECT_EQ(symbol.widget()->accessibleName(),
                  QString::fromUtf8(suroto::kSymbolPictures[s].name));
    }
}

TEST_F(SurotoMachine, FirstTickIsTheOrangeALoneReelStepsInIndexOrderAndTheCycleOutlivesTheScreen) {
    m.start();
    h.advance(200); // reel 3 ticks first
    EXPECT_EQ(m.shows(2), 1);
    EXPECT_EQ(m.reel(2).widget()->accessibleName(), u"オレンジ"_s);
    // Brings the time to 1000 ms, when the STOPs become usable. With reels 1 and 2 stopped, reel 3
    // alone moves the shared counter, so each 200 ms is exactly one step.
    h.advance(800);
    m.stop(0);
    m.stop(1);
    int last = m.shows(2);
    for (int tick = 0; tick < 8; ++tick) {
        h.advance(200);
        const int now = m.shows(2);
        // After the last place the cycle wraps: from 5 the next is (5 + 1) % 6 = 0.
        EXPECT_EQ(now, (last + 1) % 6) << tick;
        EXPECT_EQ(m.game().kaiten, now);
        EXPECT_EQ(m.reel(2).widget()->accessibleName(),
                  QString::fromUtf8(suroto::kSymbolPictures[now].name));
        last = now;
    }

    // Away and back: a new game goes on from the symbol after the last one.
    m.back();
    h.click("suroto", "Command1");
    ASSERT_EQ(h.openScreens(), QStringList{"surotomain"});
    m.start();
    // Reel 3 is again the first to tick, so no other reel has moved the counter since the screen
    // was left.
    h.advance(200);
    EXPECT_EQ(m.shows(2), (last + 1) % 6);
}

TEST_F(SurotoMachine, StopsWakeASecondAfterTheFirstStartAndAgainStartNeitherDelaysNorRestarts) {
    m.start();
    h.advance(600);
    m.start(); // the pending release keeps its countdown
    // 600 + 399 = 999 ms, one short of the release. Had the second START begun the countdown anew,
    // the release would come at 1600 ms instead of with the next millisecond.
    h.advance(399);
    EXPECT_TRUE(stopsEnabled(false));
    EXPECT_EQ(caption("Label4"), u"30"_s);
    h.advance(1);
    EXPECT_TRUE(stopsEnabled(true)) << "all three at once, 1000 ms after the first START";
    EXPECT_EQ(caption("Label4"), u"29"_s);
    // The release timer fires once per countdown and then stays off until another START.
    EXPECT_FALSE(m.timerRunning("Timer5"));

    h.advance(500);
    m.start(); // at 1500: locks the STOPs until 2500, the clock goes on
    EXPECT_TRUE(stopsEnabled(false));
    h.advance(500);
    // The second clock tick comes at 2000 ms, counted from the first START; a clock restarted at
    // 1500 would still show 29 here.
    EXPECT_EQ(caption("Label4"), u"28"_s);
    EXPECT_TRUE(stopsEnabled(false));
    h.advance(500);
    EXPECT_TRUE(stopsEnabled(true));
    h.advance(500);
    EXPECT_EQ(caption("Label4"), u"27"_s);
}

TEST_F(SurotoMachine, EachStopStandsItsReelAndIsUsableOncePerSpin) {
    m.start();
    h.advance(1000);
    m.stop(1);
    EXPECT_FALSE(m.timerRunning("Timer3"));
    EXPECT_TRUE(m.timerRunning("Timer2"));
    EXPECT_FALSE(m.stopButton(1).enabled());
    const int stood = m.shows(1);
    // The stop stores the symbol's code, not its place: a reel standing on place 2 gives 6.
    EXPECT_EQ(m.game().egara2, kCode[stood]);
    m.stop(1); // disabled: ignored
    // Reel 2 steps every 500 ms while it spins, so two seconds would show at once if the stop had
    // not held.
    h.advance(2000);
    EXPECT_EQ(m.shows(1), stood);
    // Counts accepted stops; the click on the locked button added nothing.
    EXPECT_EQ(m.game().teisi, 1);
}

TEST_F(SurotoMachine, ThreeAlikeEarnTheirSymbolsPointsWhateverTheStopOrder) {
    // Reels 1, 2, 3 and reels 3, 1, 2. (Not every order can reach every
    // symbol: while reels 1 and 3 spin together, reel 3 never shows two of
    // the six.)
    const std::array<std::array<int, 3>, 2> orders = {{{0, 1, 2}, {2, 0, 1}}};
    for (int s = 0; s < 6; ++s) {
        for (const auto& order : orders) {
            // Points add up within a game, so each symbol and order gets its own machine starting
            // from 0, with the full clock to wait for the symbol in.
            Harness fresh;
            SlotMachine slot(fresh);
            fresh.open("surotomain");
            ASSERT_TRUE(slot.spinAndStop({s, s, s}, order)) << "symbol " << s;
            // Place 5, for instance, must give 10 points and code 5 on all three reels, in both
            // orders.
            EXPECT_EQ(slot.c("Label2").caption(), QString::number(kPoints[s])) << "symbol " << s;
            EXPECT_EQ(slot.game().tokuten, kPoints[s]);
            EXPECT_EQ(slot.game().egara1, kCode[s]);
            EXPECT_EQ(slot.game().egara2, kCode[s]);
            EXPECT_EQ(slot.game().egara3, kCode[s]);
            for (int i = 0; i < 3; ++i)
                EXPECT_FALSE(slot.stopButton(i).enabled());
        }
    }
}

TEST_F(SurotoMachine, TwoAlikeEarnNothingAndTheNextWinAddsToThePoints) {
    ASSERT_TRUE(m.spinAndStop({4, 4, 1}));
    // Two of place 4 and one of place 1 are judged, since all three stops were made, but earn
    // nothing.
    EXPECT_EQ(caption("Label2"), u"0"_s);
    EXPECT_EQ(m.game().teisi, 3);
    ASSERT_TRUE(m.spinAndStop({1, 1, 1}, {2, 1, 0}));
    EXPECT_EQ(caption("Label2"), u"2"_s);
    ASSERT_TRUE(m.spinAndStop({4, 4, 4}));
    // The 2 points of the spin before plus 1 for place 4; START keeps the points, unlike retry.
    EXPECT_EQ(caption("Label2"), u"3"_s);
}

TEST_F(SurotoMachine, AnInterruptedSpinIsNeverJudged) {
    m.start();
    h.advance(1000);
    ASSERT_TRUE(m.stopOn(0, 1));
    ASSERT_TRUE(m.stopOn(1, 1));
    m.start(); // two oranges stand; the spin is thrown away
    // START clears both the stop count and the stored codes. If the two oranges were kept, the
    // next orange alone would complete a win.
    EXPECT_EQ(m.game().teisi, 0);
    EXPECT_EQ(m.game().egara1, 0);
    EXPECT_EQ(m.game().egara2, 0);
    EXPECT_TRUE(stopsEnabled(false));
    h.advance(1000);
    ASSERT_TRUE(m.stopOn(2, 1));
    EXPECT_EQ(m.game().teisi, 1);
    EXPECT_EQ(caption("Label2"), u"0"_s) << "no judgement on the first stop after START";
    ASSERT_TRUE(m.stopOn(0, 1));
    ASSERT_TRUE(m.stopOn(1, 1));
    // The judgement comes with the third stop counted since START, so the win gives 2 here and not
    // 4.
    EXPECT_EQ(caption("Label2"), u"2"_s) << "the new spin is judged once";
}

TEST_F(SurotoMachine, RetryBeforeTheReleaseLetsItComeAndAThirtyTickGameRunOverStandingReels) {
    // Retry before any reel ticked leaves the design copies; after some ticks,
    // symbols. Either way the STOPs recognise what stands.
    for (const int retryAt : {150, 600}) {
        // At 150 ms no reel has moved, as the earliest tick is reel 3's at 200 ms; by 600 ms reel
        // 3 has ticked three times.
        Harness fresh;
        SlotMachine slot(fresh);
        fresh.open("surotomain");
        slot.start();
        fresh.advance(retryAt);
        slot.retry();
        int stood[3];
        for (int i = 0; i < 3; ++i)
            stood[i] = slot.shows(i);
        EXPECT_EQ(slot.c("Label4").caption(), u"30"_s);
        // Brings the time since START to 999 ms for either value, such as 150 + 849.
        fresh.advance(999 - retryAt);
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(slot.stopButton(i).enabled());
        EXPECT_FALSE(slot.timerRunning("Timer1"));
        fresh.advance(1); // the pending release
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(slot.stopButton(i).enabled()) << retryAt;
        // Retry switched the clock off but left the release pending, and the release switches the
        // clock on again. The reels stay still, so a game runs with nothing spinning.
        EXPECT_TRUE(slot.timerRunning("Timer1"));
        for (const char* t : kReelTimers)
            EXPECT_FALSE(slot.timerRunning(t));
        for (int i = 0; i < 3; ++i)
            slot.stop(i);
        const qint16 codes[3] = {slot.game().egara1, slot.game().egara2, slot.game().egara3};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(slot.shows(i), stood[i]) << retryAt;
            // A design copy is no symbol and gives code 0, so at 150 ms all three codes are alike.
            EXPECT_EQ(codes[i], stood[i] < 0 ? 0 : kCode[stood[i]]) << retryAt << " reel " << i;
        }
        EXPECT_EQ(slot.game().teisi, 3);
        // Three equal codes of 0 must not count as a win.
        EXPECT_EQ(slot.c("Label2").caption(), u"0"_s);

        fresh.advance(29'000); // 29 ticks since the release
        EXPECT_EQ(slot.c("Label4").caption(), u"1"_s);
        fresh.advance(999);
        ASSERT_TRUE(fresh.isOpen("surotomain")) << retryAt;
        fresh.advance(1);
        EXPECT_EQ(fresh.openScreens(), QStringList{"surotoseiseki"}) << retryAt;
    }
}

TEST_F(SurotoMachine, AGameLastsThirtyOneTicksAfterAnOpeningShowingZeroAndThirtyAfterRetry) {
    m.start();
    for (int tick = 1; tick <= 30; ++tick) {
        h.advance(1000);
        // Tick 1 shows 29 and tick 30 shows 0, yet the game goes on until tick 31.
        ASSERT_EQ(caption("Label4"), QString::number(30 - tick));
    }
    h.advance(999);
    ASSERT_TRUE(h.isOpen("surotomain"));
    EXPECT_EQ(caption("Label4"), u"0"_s) << "0 stays for a whole second";
    h.advance(1);
    EXPECT_EQ(h.openScreens(), QStringList{"surotoseiseki"});

    // Retry, from the result, opens the machine afresh: 31 ticks again.
    h.click("surotoseiseki", "Command1");
    // The opening sets 31 again, whereas a retry on the machine itself sets 30; the second half of
    // this test shows the tick that makes the difference.
    EXPECT_EQ(m.game().nokori, 31);
    m.start();
    h.advance(5000);
    m.retry();
    EXPECT_FALSE(m.timerRunning("Timer1"));
    // With the clock off, three seconds pass without changing the caption.
    h.advance(3000);
    EXPECT_EQ(caption("Label4"), u"30"_s);
    m.start();
    for (int tick = 1; tick <= 29; ++tick) {
        h.advance(1000);
        ASSERT_EQ(caption("Label4"), QString::number(30 - tick));
    }
    h.advance(999);
    ASSERT_TRUE(h.isOpen("surotomain"));
    h.advance(1);
    EXPECT_EQ(h.openScreens(), QStringList{"surotoseiseki"}) << "the tick that would show 0";
}

TEST_F(SurotoMachine, GameEndStoresThePointsOpensTheWorkbookAndHandsOverToTheResult) {
    ASSERT_TRUE(m.spinAndStop({2, 2, 2}));
    ASSERT_TRUE(m.spinAndStop({4, 4, 4}));
    EXPECT_EQ(caption("Label2"), u"16"_s);
    EXPECT_EQ(h.shared().book, nullptr);
    // Forty seconds exceed the longest game of 31 ticks, so the loop ends by the screen closing;
    // the bound only stops a game that never ends.
    for (int i = 0; i < 40 && h.isOpen("surotomain"); ++i)
        h.advance(1000);
    EXPECT_EQ(h.openScreens(), QStringList{"surotoseiseki"});
    // The points, 15 + 1, are copied to the shared score before the machine's own count goes back
    // to 0, so the result screen has them to show.
    EXPECT_EQ(h.shared().score, 16);
    EXPECT_EQ(m.game().tokuten, 0);
    EXPECT_NE(h.shared().book, nullptr);
    EXPECT_TRUE(QFile::exists(h.rankingPath()));
    EXPECT_TRUE(h.boxes.messages.isEmpty());
    EXPECT_EQ(h.c("surotoseiseki", "Label3").caption(), u"16"_s);
    EXPECT_EQ(h.clock.activeTimers(), 0) << "the machine's timers went with it";
}

TEST_F(SurotoMachine, RetryClearsThePointsAndStopsTheClockWhileTheReelsKeepTheirPictures) {
    ASSERT_TRUE(m.spinAndStop({5, 5, 5}));
    EXPECT_EQ(caption("Label2"), u"10"_s);
    m.start();
    // Long enough for reel 3 to have ticked at 200 ms, but before the release at 1000 ms.
    h.advance(300);
    const int standing[3] = {m.shows(0), m.shows(1), m.shows(2)};
    m.retry();
    EXPECT_EQ(caption("Label2"), u"0"_s);
    EXPECT_EQ(caption("Label4"), u"30"_s);
    EXPECT_EQ(m.game().tokuten, 0);
    EXPECT_EQ(m.game().nokori, 30);
    EXPECT_TRUE(stopsEnabled(false));
    for (const char* t : {"Timer1", "Timer2", "Timer3", "Timer4"})
        EXPECT_FALSE(m.timerRunning(t)) << t;
    // The pending release falls within these five seconds and frees the STOPs, but must not set
    // the reels going.
    h.advance(5000);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m.shows(i), standing[i]);

    ASSERT_TRUE(m.spinAndStop({1, 1, 1}));
    // Had retry kept the earlier 10 points, this would read 12.
    EXPECT_EQ(caption("Label2"), u"2"_s) << "only the new win";
}

TEST_F(SurotoMachine, BackStoresNothingAndTheNextOpeningStartsANewGame) {
    ASSERT_TRUE(m.spinAndStop({0, 0, 0}));
    // A marker that differs from the 5 points just won, so that any write to the score on the way
    // back shows.
    h.shared().score = 55;
    m.back();
    EXPECT_EQ(h.openScreens(), QStringList{"suroto"});
    // Longer than a whole game: a clock that outlived the screen would have opened the result by
    // now.
    h.advance(60'000);
    EXPECT_EQ(h.openScreens(), QStringList{"suroto"});
    EXPECT_EQ(h.shared().score, 55);
    EXPECT_EQ(h.shared().book, nullptr);
    EXPECT_FALSE(QFile::exists(h.rankingPath()));

    h.click("suroto", "Command1");
    EXPECT_EQ(caption("Label2"), u"0"_s);
    EXPECT_EQ(caption("Label4"), u"30"_s);
    EXPECT_EQ(m.game().nokori, 31);
    EXPECT_EQ(m.game().tokuten, 0);
    EXPECT_EQ(h.shared().score, 0);
}

TEST_F(SurotoMachine, HoursOfSpinningKeepTheSharedCounterInRangeAndOnItsCycle) {
    // Over 33000 reel ticks, more than a 16-bit counter holds.
    for (int round = 0; round < 120; ++round) {
        m.start();
        // One tick short of the 30 a retry grants, so no round ends the game; the retry then sets
        // the clock back for the next round.
        h.advance(29'000);
        ASSERT_TRUE(h.isOpen("surotomain"));
        ASSERT_GE(m.game().kaiten, 0);
        ASSERT_LT(m.game().kaiten, 6);
        m.retry();
    }
    m.start();
    h.advance(1000);
    // Leaves reel 2 as the only one moving the counter, one step every 500 ms.
    m.stop(0);
    m.stop(2);
    int last = m.game().kaiten; // reel 3 ticked after reel 2 at the release
    for (int tick = 0; tick < 7; ++tick) {
        h.advance(500);
        EXPECT_EQ(m.shows(1), (last + 1) % 6);
        last = m.shows(1);
    }
}

TEST(SurotoMachineWorkbook, AWorkbookThatCannotBeOpenedIsReportedAndTheResultStillShowsThePoints) {
    QTemporaryDir dir;
    // A plain file takes the place of the workbook's folder, so nothing can be created below it,
    // whatever rights the test runs with.
    QFile notAFolder(dir.filePath(u"file"_s));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    Harness h(dir.filePath(u"file/ランキング.xlsx"_s)); // its folder is a file
    SlotMachine m(h);
    h.open("surotomain");
    ASSERT_TRUE(m.spinAndStop({3, 3, 3}));
    for (int i = 0; i < 40 && h.isOpen("surotomain"); ++i)
        h.advance(1000);
    ASSERT_EQ(h.boxes.messages.size(), 1);
    // The message gives the file's name in Japanese brackets, without its folder.
    EXPECT_TRUE(
        h.boxes.messages[0].contains(u"「"_s + QFileInfo(h.rankingPath()).fileName() + u"」"_s))
        << h.boxes.messages[0].toStdString();
    EXPECT_EQ(h.openScreens(), QStringList{"surotoseiseki"});
    EXPECT_EQ(h.c("surotoseiseki", "Label3").caption(), u"7"_s);

    // Registering then says that the entry was not saved; it never claims success.
    h.boxes.answers = {u"なまえ"_s, u"ひとこと"_s};
    h.click("surotoseiseki", "Command2");
    EXPECT_EQ(h.openScreens(), QStringList{"surotorank"});
    // The first message is still the one from the end of the game, so index 1 is the first that
    // registering adds.
    ASSERT_GE(h.boxes.messages.size(), 2);
    EXPECT_TRUE(h.boxes.messages[1].contains(u"保存されていません"_s))
        << h.boxes.messages[1].toStdString();
}
