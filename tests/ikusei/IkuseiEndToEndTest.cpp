// SPDX-License-Identifier: GPL-3.0-or-later
// A whole visit to the monster corner as a player makes it: from the main
// menu through raising and evolving a monster to a won bout against the
// strongest opponent, back to the main menu and into the hidden pages.

#include "Harness.h"

#include "ikusei/IkuseiCare.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(IkuseiEndToEnd, ARaisedMonsterBeatsTheGodAndTheHiddenPagesOpen) {
    Harness h;
    h.open("main");
    EXPECT_FALSE(h.c("main", "Command6").visible());
    h.click("main", "Command4");
    ASSERT_EQ(h.openScreens(), QStringList{u"ikusei"_s});
    h.click("ikusei", "Command1");
    auto& care = h.screen<ikusei::IkuseiCare>("ikusei1");

    // Strong enough when the blows that beat 999 HP leave fewer of the
    // strongest attacks (129 at most) than the monster can take.
    const auto strongEnough = [&] {
        const int blows = (999 + 2 * care.hack - 1) / (2 * care.hack);
        return care.hack > 0 && care.hpp > 129 * (blows - 1);
    };
    for (int guard = 0; !strongEnough() && guard < 400; ++guard) {
        if (h.c("ikusei1", "Command4").enabled())
            h.click("ikusei1", "Command4");
        else if (care.sutoresu <= 80)
            h.click("ikusei1", "Command1");
        else if (care.onaka <= 80)
            h.click("ikusei1", "Command5");
        else
            h.click("ikusei1", "Command2");
        ASSERT_TRUE(h.c("ikusei1", "Command1").enabled()) << h.boxes.messages.last().toStdString();
    }
    ASSERT_TRUE(strongEnough());
    EXPECT_EQ(h.c("ikusei1", "Label3").caption(), u"ムドー"_s);

    h.click("ikusei1", "Command7");
    h.click("ikuseitute", "Option4");
    h.click("ikuseitute", "Command2");
    h.advance(2600);
    EXPECT_EQ(h.c("ikuseitougi", "Label1").caption(), u"神が現れた！"_s);
    for (int guard = 0; h.shared().kakusiok == 0 && guard < 20; ++guard) {
        h.click("ikuseitougi", "Command1");
        h.advance(3000);
    }
    EXPECT_EQ(h.c("ikuseitougi", "Label1").caption(), u"神を倒した！"_s);
    EXPECT_EQ(h.shared().kakusiok, 1);

    h.click("ikuseitougi", "Command4");
    h.click("ikusei1", "Command3");
    h.click("ikusei", "Command2");
    ASSERT_EQ(h.openScreens(), QStringList{u"main"_s});
    EXPECT_TRUE(h.c("main", "Command6").visible());
    h.click("main", "Command6");
    EXPECT_EQ(h.openScreens(), QStringList{u"kakusi"_s});
}
