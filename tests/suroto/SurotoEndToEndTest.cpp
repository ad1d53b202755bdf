// SPDX-License-Identifier: GPL-3.0-or-later
// A whole visit to the slot corner on real widgets, from the main menu through
// a game and its result to the ranking workbook on disk, read back by an
// independent reader.

#include "OpenpyxlRow.h"
#include "RequiredTools.h"
#include "SlotMachine.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(SurotoEndToEnd, AGameFromTheMainMenuEndsInPlaceOneOfTheSlotColumns) {
    Harness h;
    SlotMachine m(h);
    h.open("main");
    h.click("main", "Command3");
    ASSERT_EQ(h.openScreens(), QStringList{"suroto"});
    h.advance(900);
    h.click("suroto", "Command1");
    ASSERT_EQ(h.openScreens(), QStringList{"surotomain"});

    // Three cherries (10), then three winged balls (15), then one miss.
    ASSERT_TRUE(m.spinAndStop({5, 5, 5}));
    EXPECT_EQ(m.reel(0).widget()->accessibleName(), u"さくらんぼ"_s);
    ASSERT_TRUE(m.spinAndStop({2, 2, 2}, {2, 0, 1}));
    EXPECT_EQ(m.reel(2).widget()->accessibleName(), u"コウモリ玉"_s);
    ASSERT_TRUE(m.spinAndStop({4, 1, 4}));
    EXPECT_EQ(m.c("Label2").caption(), u"25"_s);
    for (int i = 0; i < 40 && h.isOpen("surotomain"); ++i)
        h.advance(1000);
    ASSERT_EQ(h.openScreens(), QStringList{"surotoseiseki"});
    EXPECT_EQ(h.c("surotoseiseki", "Label3").caption(), u"25"_s);
    EXPECT_EQ(h.c("surotoseiseki", "Label5").caption(), u"(\uFF65∀\uFF65)bイイ！"_s);

    h.boxes.answers = {u"はなこ"_s, u"7が揃わない"_s};
    h.click("surotoseiseki", "Command2");
    ASSERT_EQ(h.openScreens(), QStringList{"surotorank"});
    EXPECT_TRUE(h.boxes.messages.isEmpty()) << h.boxes.messages.join(u" | "_s).toStdString();
    EXPECT_EQ(h.c("surotorank", "na", 0).caption(), u"はなこ"_s);
    h.click("surotorank", "Command1");
    ASSERT_EQ(h.openScreens(), QStringList{"suroto"});

    const auto cells = openpyxlRow(h.rankingPath(), 2, 12);
    if (!cells)
        SKIP_WITHOUT_TOOL("/usr/bin/python3 with openpyxl is not installed");
    EXPECT_EQ(*cells, (QStringList{u"'はなこ'"_s, u"25"_s, u"'7が揃わない'"_s}));
}
