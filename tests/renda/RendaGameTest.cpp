// SPDX-License-Identifier: GPL-3.0-or-later
// The tap game: its waiting, playing and finished states, the clock and the
// blink, which taps count, and leaving in the middle of a game.

#include "Harness.h"

#include "renda/RendaGame.h"

#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Plays the rapid-tap game through its own controls, with a test clock standing in for real time.
// The fixture enters the game from its menu, so a test begins in the waiting state with only that
// screen open. From there start() and tap() click buttons, h.advance() lets the timers run, and
// the checks read captions, colours and timers back by name. The final score leaves the game
// through the harness's shared values, where the result screen's caption can be compared with it.
constexpr forms::Colour kSilver = 0x00C0C0C0;
constexpr forms::Colour kDarkRed = 0x000000C0;
const QString kTapCaption = u"連打！！！"_s;
const QString kWaiting = u"スタートボタンを押してくだちい"_s;
const QString kPlaying = u"とにかく連打してください！！"_s;

class RendaTapGame : public ::testing::Test {
  protected:
    void SetUp() override {
        h.open("renda");
        h.click("renda", "Command1");
        ASSERT_EQ(h.openScreens(), QStringList{"rendamain"});
    }
    // Gives the concrete game type, because nokori and botan are plain members that the named
    // controls do not reach.
    renda::RendaGame& game() { return h.screen<renda::RendaGame>("rendamain"); }
    forms::Control& c(const char* name) { return h.c("rendamain", name); }
    void start() { h.click("rendamain", "Command1"); }
    void tap(int times) {
        for (int i = 0; i < times; ++i)
            h.click("rendamain", "Command3");
    }
    bool timerRunning(const char* name) { return game().timer(name).enabled(); }

    // Describes the whole waiting state at once, so it can be checked on first entry, after
    // ignored taps and after an abandoned game. The seconds appear twice on purpose: Label2 shows
    // 10 and nokori holds 10, and the two must agree.
    void expectWaiting() {
        EXPECT_FALSE(c("Command3").enabled());
        EXPECT_EQ(c("Command3").caption(), QString());
        EXPECT_EQ(c("Command3").backColour(), kSilver);
        EXPECT_TRUE(c("Command1").enabled());
        EXPECT_FALSE(timerRunning("Timer1"));
        EXPECT_FALSE(timerRunning("Timer2"));
        EXPECT_EQ(c("Label6").caption(), kWaiting);
        EXPECT_EQ(c("Label1").caption(), u"0"_s);
        EXPECT_EQ(c("Label2").caption(), u"10"_s);
        EXPECT_EQ(game().nokori, 10);
        EXPECT_EQ(game().botan, 0);
    }

    Harness h;
};

} // namespace

// Clicks on the disabled button must leave no trace, and with both timers stopped the five seconds
// change nothing either.
TEST_F(RendaTapGame, WaitsForStartAndCountsNoTapBeforeIt) {
    expectWaiting();
    tap(3);
    h.advance(5000);
    expectWaiting();
    EXPECT_EQ(h.beeper.count, 0);
    EXPECT_EQ(h.openScreens(), QStringList{"rendamain"});
}

// Seven beeps for seven taps also proves that the start button makes no sound.
TEST_F(RendaTapGame, StartEnablesTheDarkRedTapButtonAndEachTapBeepsAndCounts) {
    start();
    EXPECT_TRUE(c("Command3").enabled());
    EXPECT_EQ(c("Command3").caption(), kTapCaption);
    EXPECT_EQ(c("Command3").backColour(), kDarkRed);
    EXPECT_FALSE(c("Command1").enabled());
    EXPECT_TRUE(timerRunning("Timer1"));
    EXPECT_TRUE(timerRunning("Timer2"));
    EXPECT_EQ(c("Label6").caption(), kPlaying);
    tap(7);
    EXPECT_EQ(c("Label1").caption(), u"7"_s);
    EXPECT_EQ(h.beeper.count, 7);
}

// The second press comes at 600 ms. The next 400 ms complete the first second only if the clock
// kept running; a restarted clock would still show 10.
TEST_F(RendaTapGame, StartCannotBePressedAgainSoTheClockIsNotRestarted) {
    start();
    h.advance(600);
    start(); // disabled: ignored
    tap(2);
    h.advance(400);
    EXPECT_EQ(c("Label2").caption(), u"9"_s) << "one second after the first start";
    EXPECT_EQ(c("Label1").caption(), u"2"_s);
    // Eight more seconds take the display from 9 to 1, with a further press tried before each one.
    for (int second = 2; second <= 9; ++second) {
        start();
        h.advance(1000);
        EXPECT_FALSE(c("Command1").enabled()) << second;
    }
    EXPECT_EQ(c("Label2").caption(), u"1"_s);
}

// Three taps in each of ten seconds make 30. The 77 planted beforehand shows that the score is
// replaced and not added to. Splitting each second into 999 + 1 ms pins the closing to the exact
// tenth tick.
TEST_F(RendaTapGame, ClockShowsTenToOneAndTheTenthTickStoresTheScoreAndOpensTheResult) {
    h.shared().score = 77;
    start();
    for (int left = 10; left >= 1; --left) {
        EXPECT_EQ(c("Label2").caption(), QString::number(left));
        EXPECT_EQ(game().nokori, left);
        tap(3);
        h.advance(999);
        ASSERT_TRUE(h.isOpen("rendamain")) << left;
        h.advance(1);
    }
    EXPECT_EQ(h.openScreens(), QStringList{"rendahyouka"});
    EXPECT_EQ(h.shared().score, 30);
    EXPECT_NE(h.shared().book, nullptr) << "the workbook is opened before the result";
    EXPECT_EQ(h.c("rendahyouka", "Label3").caption(), u"30"_s);
    EXPECT_EQ(h.beeper.count, 30);
}

// The old 55 must be overwritten even when there is nothing to count.
TEST_F(RendaTapGame, GameWithoutTapsScoresZero) {
    h.shared().score = 55;
    start();
    h.advance(10'000);
    EXPECT_EQ(h.shared().score, 0);
    EXPECT_EQ(h.c("rendahyouka", "Label3").caption(), u"0"_s);
    EXPECT_EQ(h.beeper.count, 0);
}

TEST_F(RendaTapGame, TapThatArrivesAfterTheTenthTickIsNotCounted) {
    start();
    tap(4);
    // A QPointer turns null when its widget is deleted, so the later assertion proves that the
    // click has a live button to land on.
    QPointer<QWidget> button = c("Command3").widget();
    h.clock.advance(10'000); // the closed window is not yet deleted
    EXPECT_FALSE(h.isOpen("rendamain"));
    ASSERT_FALSE(button.isNull());
    EXPECT_FALSE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    Harness::flush();
    EXPECT_EQ(h.shared().score, 4);
    EXPECT_EQ(h.beeper.count, 4);
    EXPECT_EQ(h.c("rendahyouka", "Label3").caption(), u"4"_s);
}

// The first tick writes a caption that is already there, so the first visible change comes at 100
// ms. Each pair of ticks brings botan back to 0.
TEST_F(RendaTapGame, BlinkWritesTheCaptionAgainThenClearsItEveryFiftyMilliseconds) {
    start();
    const QString expected[] = {kTapCaption, QString(), kTapCaption, QString()};
    for (const QString& caption : expected) {
        h.advance(49);
        h.advance(1);
        EXPECT_EQ(c("Command3").caption(), caption);
    }
    EXPECT_EQ(game().botan, 0);
    // With the 200 ms above this makes 1000 ms, or 20 blink ticks; an even number leaves the
    // caption empty.
    h.advance(50 * 16); // one second: the clock ticks first, then the blink
    EXPECT_EQ(c("Label2").caption(), u"9"_s);
    EXPECT_EQ(c("Command3").caption(), QString());
}

TEST_F(RendaTapGame, FinishedStateKeepsTheBlinkRunningOnTheDisabledButton) {
    // With more seconds left than the clock shows, the tenth tick only resets
    // the controls, and the finished state can be looked at.
    start();
    tap(2);
    h.advance(9000);
    // After nine ticks nokori would be 1 and the next tick would end the game. Raising it to 5
    // keeps the screen open.
    game().nokori = 5;
    h.advance(1000);
    ASSERT_EQ(h.openScreens(), QStringList{"rendamain"});
    EXPECT_FALSE(c("Command3").enabled());
    EXPECT_EQ(c("Command3").backColour(), kDarkRed);
    EXPECT_EQ(c("Command3").caption(), QString());
    EXPECT_EQ(c("Label2").caption(), u"10"_s);
    EXPECT_FALSE(timerRunning("Timer1"));
    EXPECT_TRUE(timerRunning("Timer2"));
    EXPECT_TRUE(c("Command1").enabled());
    EXPECT_EQ(c("Label6").caption(), kWaiting);
    EXPECT_EQ(c("Label1").caption(), u"2"_s);
    h.advance(50);
    EXPECT_EQ(c("Command3").caption(), kTapCaption);
}

// Twenty seconds is well past the end of the abandoned game, so a timer left running would have
// stored a score or opened the result by then.
TEST_F(RendaTapGame, BackInTheMiddleAbandonsTheGameAndTheNextOneStartsFresh) {
    h.shared().score = 123;
    start();
    tap(5);
    h.advance(3500);
    h.click("rendamain", "Command2");
    EXPECT_EQ(h.openScreens(), QStringList{"renda"});
    h.advance(20'000);
    EXPECT_EQ(h.openScreens(), QStringList{"renda"});
    EXPECT_EQ(h.shared().score, 123);
    EXPECT_EQ(h.shared().book, nullptr);
    EXPECT_FALSE(QFile::exists(h.rankingPath()));

    h.click("renda", "Command1");
    expectWaiting();
    EXPECT_FALSE(QFile::exists(h.rankingPath()));
}
