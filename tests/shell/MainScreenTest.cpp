// SPDX-License-Identifier: GPL-3.0-or-later
// The animated main menu: its five timers at their boundaries, its buttons and
// the hidden-page button.

#include "Harness.h"

#include "shell/MainScreen.h"

#include <gtest/gtest.h>

namespace {

// Watches the main menu's animation by moving the test clock to exact tick times and reading the
// labels' positions, captions and visibility. The fixture opens the menu, so every figure starts
// from its design position at time 0. Stars change every 500 ms, the face every 600, the ears and
// the greeting every 70 and the runner every 50. Several tests move a label close to its limit
// first, which reaches the turning point without a long run. The last two tests set a shared flag
// before opening and so use their own harness.
class MainMenu : public ::testing::Test {
  protected:
    void SetUp() override { h.open("main"); }
    forms::Control& c(const char* name) { return h.c("main", name); }
    Harness h;
};

} // namespace

TEST_F(MainMenu, FirstStarTickHidesBothStarsAndTheSecondShowsThem) {
    EXPECT_TRUE(c("Label2").visible());
    h.advance(500);
    EXPECT_FALSE(c("Label2").visible());
    EXPECT_FALSE(c("Label3").visible());
    h.advance(500);
    EXPECT_TRUE(c("Label2").visible());
    EXPECT_TRUE(c("Label3").visible());
}

// The face is shown by Label5 and Label6 in turn: while one is visible or filled, the other is
// hidden or empty.
TEST_F(MainMenu, FaceJumpsBetweenItsSpotsAndHidesTheLeftStarEveryOtherTick) {
    h.advance(600);
    EXPECT_EQ(c("Label6").caption(), QStringLiteral("( ´_ゝ`)"));
    EXPECT_FALSE(c("Label5").visible());
    EXPECT_FALSE(c("Label2").visible());
    h.advance(600); // 1200: stars were shown again at 1000
    EXPECT_EQ(c("Label6").caption(), QString());
    EXPECT_TRUE(c("Label5").visible());
    EXPECT_TRUE(c("Label2").visible());
}

// Label7 climbs and Label8 sinks by 100 a tick. Eight ticks take them from 2760 to 1960 and from
// 3000 to 3800, and the ninth puts both back.
TEST_F(MainMenu, EarsAndFaceResetOnTheNinthTick) {
    h.advance(8 * 70);
    EXPECT_EQ(c("Label7").top(), 1960);
    EXPECT_EQ(c("Label8").top(), 3800);
    h.advance(70);
    EXPECT_EQ(c("Label7").top(), 2760);
    EXPECT_EQ(c("Label8").top(), 3000);
    // Exactly at the limits they do not reset.
    c("Label7").setTop(2000);
    // From exactly 2000 and 3760 the labels move on by another 100, so the comparisons with these
    // limits must stay strict.
    c("Label8").setTop(3760);
    h.advance(70);
    EXPECT_EQ(c("Label7").top(), 1900);
    EXPECT_EQ(c("Label8").top(), 3860);
}

TEST_F(MainMenu, GreetingWrapsPastTheInnerWidthAndAlternates) {
    auto& menu = h.screen<shell::MainScreen>("main");
    // Positions are counted in units of 15 to a pixel: a window 505 pixels wide gives 7575.
    const double width = menu.window()->width() * 15.0;
    EXPECT_EQ(width, 7575);
    c("Label4").setLeft(width - 100);
    h.advance(70); // exactly at the inner width: no wrap
    EXPECT_EQ(c("Label4").left(), width);
    EXPECT_EQ(c("Label4").caption(), QStringLiteral("いらっしゃいませっ"));
    h.advance(70);
    EXPECT_EQ(c("Label4").left(), 0);
    EXPECT_EQ(c("Label4").caption(), QStringLiteral("毎度ありがとうございます"));
    // Starting at the edge makes the very next tick wrap, so each of these rounds shows one change
    // of greeting.
    c("Label4").setLeft(width);
    h.advance(70);
    EXPECT_EQ(c("Label4").caption(), QStringLiteral("いらっしゃいませっ"));
    c("Label4").setLeft(width);
    h.advance(70);
    EXPECT_EQ(c("Label4").caption(), QStringLiteral("毎度ありがとうございます"));
}

// Two labels share the run: Label9 goes right under Timer4 and Label10 goes left under Timer5. At
// each handover one label is hidden, the other shown, and the timers swap.
TEST_F(MainMenu, RunnerCrossesRightThenComesBackLeftWithoutEnd) {
    auto& menu = h.screen<shell::MainScreen>("main");
    EXPECT_FALSE(c("Label10").visible());
    h.advance(75 * 50); // left 7500
    EXPECT_EQ(c("Label9").left(), 7500);
    EXPECT_TRUE(menu.timer("Timer4").enabled());
    h.advance(50); // 7600 > 7575: hand over
    EXPECT_EQ(c("Label9").left(), 0);
    EXPECT_FALSE(c("Label9").visible());
    EXPECT_TRUE(c("Label10").visible());
    EXPECT_FALSE(menu.timer("Timer4").enabled());
    EXPECT_TRUE(menu.timer("Timer5").enabled());
    // The first leftward run starts from the design position 6000.
    h.advance(82 * 50);
    // 82 steps of 100 from 6000 end at -2200.
    EXPECT_EQ(c("Label10").left(), -2200);
    // Shifted by 20 so that the next step lands exactly on the limit.
    c("Label10").setLeft(-2180);
    h.advance(50); // exactly -2280: the run goes on
    EXPECT_EQ(c("Label10").left(), -2280);
    EXPECT_TRUE(c("Label10").visible());
    h.advance(50);
    // Later leftward runs begin at 7320, not at the design position of the first one.
    EXPECT_EQ(c("Label10").left(), 7320);
    EXPECT_FALSE(c("Label10").visible());
    EXPECT_TRUE(c("Label9").visible());
    EXPECT_TRUE(menu.timer("Timer4").enabled());
    EXPECT_FALSE(menu.timer("Timer5").enabled());
    h.advance(50);
    EXPECT_EQ(c("Label9").left(), 100);
}

// The 76 ticks end the rightward run and 7 more bring Label10 back some way, so both runner labels
// and the timers are out of their opening state. Setting aisatu to 1 does the same for the
// greeting.
TEST_F(MainMenu, ReopeningStartsEveryFigureFromItsDesign) {
    auto& menu = h.screen<shell::MainScreen>("main");
    h.advance(76 * 50 + 7 * 50); // the runner is on its way back
    menu.aisatu = 1;
    h.click("main", "Command1");
    EXPECT_EQ(h.openScreens(), QStringList{"renda"});
    // The menu opens before the other screen closes, so there is a screen open throughout.
    h.rt().open(QStringLiteral("main"));
    h.rt().close(h.screen("renda"));
    EXPECT_EQ(menu.aisatu, 0);
    EXPECT_EQ(menu.hosi, 0);
    EXPECT_EQ(menu.kao, 0);
    EXPECT_EQ(c("Label9").left(), 0);
    EXPECT_TRUE(c("Label9").visible());
    EXPECT_EQ(c("Label10").left(), 6000);
    EXPECT_FALSE(c("Label10").visible());
    EXPECT_FALSE(menu.timer("Timer5").enabled());
    EXPECT_EQ(c("Label7").top(), 2760);
    EXPECT_EQ(c("Label4").caption(), QStringLiteral("いらっしゃいませっ"));
}

// One harness serves all four buttons, so the beeps add up and each click must add exactly one.
TEST_F(MainMenu, CornerButtonsBeepAndOpenTheirCorner) {
    const struct {
        const char* button;
        const char* corner;
    } cases[] = {{"Command1", "renda"},
                 {"Command2", "mogura"},
                 {"Command3", "suroto"},
                 {"Command4", "ikusei"}};
    int beeps = 0;
    for (const auto& k : cases) {
        h.click("main", k.button);
        EXPECT_EQ(h.beeper.count, ++beeps) << k.button;
        EXPECT_EQ(h.openScreens(), QStringList{k.corner}) << k.button;
        h.open("main");
        h.rt().close(h.screen(k.corner));
    }
    EXPECT_FALSE(h.ended);
}

// 1234 ms falls between ticks with the animation under way; after quitting, no timer may be left
// on the clock.
TEST_F(MainMenu, QuitButtonEndsTheGameWhileFiguresMove) {
    h.advance(1234);
    h.click("main", "Command5");
    EXPECT_TRUE(h.ended);
    EXPECT_TRUE(h.openScreens().isEmpty());
    EXPECT_EQ(h.clock.activeTimers(), 0);
}

// The values 2 and -1 show that being non-zero is not enough. Both the control's own property and
// the real widget are checked, since either could be wrong alone.
TEST(MainMenuHiddenButton, ShowsOnlyWhenKakusiokIsOne) {
    for (const qint16 flag : {0, 2, -1, 1}) {
        Harness h;
        h.shared().kakusiok = flag;
        h.open("main");
        EXPECT_EQ(h.c("main", "Command6").visible(), flag == 1) << flag;
        EXPECT_EQ(h.c("main", "Command6").widget()->isVisible(), flag == 1) << flag;
    }
}

// Goes round twice, because there are two ways back: through the portrait page by Label4, and
// straight to the menu by Label2. Unlike the corner buttons, the hidden one makes no sound.
TEST(HiddenPages, LeadToTheFullSizePortraitAndBackToTheMenu) {
    Harness h;
    h.shared().kakusiok = 1;
    h.open("main");
    h.click("main", "Command6");
    EXPECT_EQ(h.openScreens(), QStringList{"kakusi"});
    EXPECT_EQ(h.beeper.count, 0);
    // Only the two links lead anywhere.
    for (const char* still : {"Image1", "Label1", "Label3", "Label5"}) {
        h.click("kakusi", still);
        EXPECT_EQ(h.openScreens(), QStringList{"kakusi"}) << still;
    }
    h.click("kakusi", "Label4");
    EXPECT_EQ(h.openScreens(), QStringList{"kakusi2"});
    h.click("kakusi2", "Command1");
    EXPECT_EQ(h.openScreens(), QStringList{"main"});
    EXPECT_TRUE(h.c("main", "Command6").visible()) << "kakusiok stays 1";
    h.click("main", "Command6");
    h.click("kakusi", "Label2");
    EXPECT_EQ(h.openScreens(), QStringList{"main"});
}
