// SPDX-License-Identifier: GPL-3.0-or-later
// The tap result: the title table at its boundaries, the one-second delay of
// the buttons, and where the buttons lead.

#include "Harness.h"

#include "renda/RendaResult.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Opens the tap result directly with a chosen score, without playing a game first. openResult()
// puts the score into the shared values and then opens the screen, and the tests read the title,
// its colour and the state of the buttons. Time moves only through the harness clock, which lets
// the opening delay be checked to the millisecond.
struct TitleCase {
    qint16 score;
    QString title;
    std::optional<forms::Colour> colour; // none: the label's default colour
};

// The score has to be in place before the screen opens, because the captions are checked straight
// after.
void openResult(Harness& h, qint16 score) {
    h.shared().score = score;
    h.open("rendahyouka");
}

} // namespace

// Each band appears with its highest and lowest score, so a limit moved by one fails: 250 and 251
// differ, as do 99 and 100. Scores from 10 to 19 have no title at all, and the outer cases are the
// limits of qint16.
TEST(RendaTitles, EachScoreGetsItsBandsTitleAndOnlyTheTopFourBandsAColour) {
    const std::optional<forms::Colour> none;
    const TitleCase cases[] = {
        {32767, u"神さま"_s, 0x000000C0},
        {251, u"神さま"_s, 0x000000C0},
        {250, u"大天使ミカエル様"_s, 0x00C00000},
        {201, u"大天使ミカエル様"_s, 0x00C00000},
        {200, u"プロフェッショナル"_s, 0x00C000C0},
        {151, u"プロフェッショナル"_s, 0x00C000C0},
        {150, u"アウストラロピテクス"_s, 0x00C0FFC0},
        {100, u"アウストラロピテクス"_s, 0x00C0FFC0},
        {99, u"人間"_s, none},
        {80, u"人間"_s, none},
        {79, u"凡人"_s, none},
        {60, u"凡人"_s, none},
        {59, u"ゲス"_s, none},
        {40, u"ゲス"_s, none},
        {39, u"ミジンコ"_s, none},
        {20, u"ミジンコ"_s, none},
        {19, QString(), none},
        {10, QString(), none},
        {9, u"ヌンヌ"_s, none},
        {0, u"ヌンヌ"_s, none},
        {-1, u"ヌンヌ"_s, none},
        {-32768, u"ヌンヌ"_s, none},
    };
    Harness h;
    auto& result = h.screen("rendahyouka");
    // The result screen opens afresh each time, so a colour never carries over
    // from the case before.
    for (const TitleCase& k : cases) {
        openResult(h, k.score);
        // The default colour is read from a neighbouring label, so the test does not depend on its
        // actual value.
        const forms::Colour defaultColour = h.c("rendahyouka", "Label2").foreColour();
        EXPECT_EQ(h.c("rendahyouka", "Label3").caption(), QString::number(k.score));
        EXPECT_EQ(h.c("rendahyouka", "Label6").caption(), k.title) << k.score;
        EXPECT_EQ(h.c("rendahyouka", "Label6").foreColour(), k.colour.value_or(defaultColour))
            << k.score;
        h.rt().close(result);
    }
}

// At 999 ms the clicks must do nothing, and one millisecond later the buttons are enabled. Timer1
// is then off, so the delay runs once per opening.
TEST(RendaResult, ButtonsIgnoreClicksForTheFirstSecondThenWork) {
    Harness h;
    openResult(h, 37);
    const char* const buttons[] = {"Command1", "Command2", "Command3"};
    h.advance(999);
    for (const char* b : buttons) {
        EXPECT_FALSE(h.c("rendahyouka", b).enabled()) << b;
        h.click("rendahyouka", b);
    }
    EXPECT_EQ(h.openScreens(), QStringList{"rendahyouka"});
    EXPECT_TRUE(h.boxes.prompts.isEmpty());
    EXPECT_FALSE(h.ended);
    h.advance(1);
    for (const char* b : buttons)
        EXPECT_TRUE(h.c("rendahyouka", b).enabled()) << b;
    EXPECT_FALSE(h.screen("rendahyouka").timer("Timer1").enabled());
    h.click("rendahyouka", "Command2");
    EXPECT_EQ(h.openScreens(), QStringList{"renda"});
}

// The main menu is opened as well, so ending has to close more than the screen whose button was
// clicked.
TEST(RendaResult, GameEndButtonEndsTheWholeSystem) {
    Harness h;
    h.open("main");
    openResult(h, 12);
    h.advance(1000);
    h.click("rendahyouka", "Command1");
    EXPECT_TRUE(h.ended);
    EXPECT_TRUE(h.openScreens().isEmpty());
    EXPECT_EQ(h.clock.activeTimers(), 0);
    EXPECT_TRUE(h.boxes.prompts.isEmpty());
}
