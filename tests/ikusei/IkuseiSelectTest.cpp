// SPDX-License-Identifier: GPL-3.0-or-later
// The arena's entrance: the stats it was handed, the choice of opponent, the
// banner, and the screens stacked over the care screen.

#include "Harness.h"

#include "ikusei/IkuseiSelect.h"

#include <QRadioButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Exercises the arena's entrance as reached from a care screen with a fresh monster, so both
// screens are open when a test begins. Clicking an option changes the large picture and sentaku,
// and starting the bout passes the choice on in the shared taisen. Banner tests move the harness
// clock by hand in steps of 70, which makes its position exact. The care screen stays open
// beneath, and some tests go back to it and enter again.
class IkuseiSelectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        h.open("ikusei1");
        h.click("ikusei1", "Command7");
        ASSERT_EQ(h.openScreens(), QStringList({u"ikusei1"_s, u"ikuseitute"_s}));
    }
    ikusei::IkuseiSelect& entrance() { return h.screen<ikusei::IkuseiSelect>("ikuseitute"); }
    // The default index of -1 addresses a control outside an array; the stored pictures in Image2
    // need a real one.
    forms::Control& c(const char* name, int index = -1) { return h.c("ikuseitute", name, index); }
    QString shownOpponent() { return c("Image1").widget()->accessibleName(); }

    Harness h;
};

} // namespace

TEST_F(IkuseiSelectTest, ShowsTheHandedStatsAndStartsOnTheFirstOpponentUnchosen) {
    EXPECT_EQ(c("Label3").caption(), u"10"_s);
    EXPECT_EQ(c("Label7").caption(), u"3"_s);
    EXPECT_EQ(c("Label9").caption(), u"3"_s);
    EXPECT_EQ(c("Label5").caption(), u"0"_s);
    EXPECT_EQ(shownOpponent(), u"クリボーズ"_s);
    for (const char* option : {"Option1", "Option2", "Option3", "Option4"})
        EXPECT_FALSE(c(option).checked()) << option;
    // Zero is also the first opponent's number, so an unmade choice can't be told from クリボーズ by
    // sentaku alone.
    EXPECT_EQ(entrance().sentaku, 0);

    h.click("ikuseitute", "Command2");
    EXPECT_EQ(h.shared().taisen, 0) << "a bout without a choice is against クリボーズ";
    EXPECT_TRUE(h.isOpen("ikuseitougi"));
}

TEST_F(IkuseiSelectTest, EachOptionShowsItsOpponentAndOneGroupKeepsOneChoice) {
    // The first opponent comes last because its picture is showing at the start; by then its click
    // has a visible effect. The sentaku value doubles as the index of the stored picture.
    const struct {
        const char* option;
        const char* shows;
        int sentaku;
    } cases[] = {{"Option4", "神", 3},
                 {"Option2", "あんバイキンマン", 1},
                 {"Option3", "ハル２２", 2},
                 {"Option1", "クリボーズ", 0}};
    for (const auto& k : cases) {
        h.click("ikuseitute", k.option);
        EXPECT_EQ(shownOpponent(), QString::fromUtf8(k.shows));
        EXPECT_EQ(c("Image1").picture(), c("Image2", k.sentaku).picture()) << "the stored picture";
        EXPECT_EQ(entrance().sentaku, k.sentaku);
        int checked = 0;
        for (const char* option : {"Option1", "Option2", "Option3", "Option4"})
            checked += c(option).checked() ? 1 : 0;
        EXPECT_EQ(checked, 1);
        EXPECT_TRUE(c(k.option).checked());
    }
    h.click("ikuseitute", "Option4");
    h.click("ikuseitute", "Command2");
    EXPECT_EQ(h.shared().taisen, 3);
    h.advance(2600);
    EXPECT_EQ(h.c("ikuseitougi", "Label9").caption(), u"999"_s);
    EXPECT_EQ(h.c("ikuseitougi", "Image1").widget()->accessibleName(), u"神"_s);
}

TEST_F(IkuseiSelectTest, BannerSlidesInThenWrapsToTheLeftEdgeTakingTurnsWithItsTexts) {
    forms::Control& banner = c("Label13");
    EXPECT_EQ(banner.left(), -1800);
    h.advance(70);
    EXPECT_EQ(banner.left(), -1700);
    const double width = 7005;
    // The banner moves 100 per step from -1800, so this is int(8805 / 100) + 1 = 89. After 88
    // steps it stands at 7000, still within 7005, and the next step would pass the edge and wraps
    // to 0.
    const int toWrap = int((width + 1800) / 100) + 1; // steps until beyond the inner width
    h.advance(70 * (toWrap - 2));
    EXPECT_EQ(banner.caption(), u"対戦者を選択してください"_s);
    EXPECT_GT(banner.left(), width - 100);
    h.advance(70);
    EXPECT_EQ(banner.left(), 0);
    EXPECT_EQ(banner.caption(), u"おいでやす"_s);
    EXPECT_EQ(entrance().kirikae, 1);
    // From 0 a full pass takes 71 steps, as 7000 is still inside and 7100 is not.
    h.advance(70 * 71);
    EXPECT_EQ(banner.left(), 0);
    EXPECT_EQ(banner.caption(), u"対戦者を選択してください"_s);
    EXPECT_EQ(entrance().kirikae, 0);
    h.advance(70 * 71);
    EXPECT_EQ(banner.caption(), u"おいでやす"_s);

    // A new opening starts the banner from its design place and text, but the
    // turn goes on where it stood.
    h.click("ikuseitute", "Command1");
    EXPECT_EQ(h.openScreens(), QStringList{u"ikusei1"_s});
    h.click("ikusei1", "Command7");
    EXPECT_EQ(c("Label13").left(), -1800);
    EXPECT_EQ(c("Label13").caption(), u"対戦者を選択してください"_s);
    // The last wrap left the turn at 1, so this one shows the selection text. Had the turn
    // restarted at 0, おいでやす would appear here, as it did after the first wrap.
    h.advance(70 * toWrap);
    EXPECT_EQ(c("Label13").caption(), u"対戦者を選択してください"_s);
}

TEST_F(IkuseiSelectTest, ASecondTripToTheArenaRaisesItWithoutRefreshingTheStats) {
    h.click("ikuseitute", "Option3");
    h.click("ikusei1", "Command1"); // the care screen stays usable beneath
    h.click("ikusei1", "Command7");
    // One training raised hack from 3 to 6 and hp from 10 to 20. The shared values are handed over
    // again on the second trip, while the labels keep the old ones.
    EXPECT_EQ(h.shared().myhack, 6);
    EXPECT_EQ(h.shared().myhpp, 20);
    EXPECT_EQ(c("Label7").caption(), u"3"_s) << "shown only at opening";
    EXPECT_TRUE(c("Option3").checked()) << "the choice stays";
    EXPECT_EQ(entrance().sentaku, 2);
}
