// SPDX-License-Identifier: GPL-3.0-or-later
// A whole visit to the mole corner on real widgets: from the main menu, a game
// played by what the holes say they show, the rating, the registration and
// the row as another program reads it from the workbook.

#include "Harness.h"
#include "OpenpyxlRow.h"
#include "RequiredTools.h"

#include "mogura/MoguraResult.h"

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

TEST(MoguraEndToEnd, AGameFromTheMainMenuEndsInPlaceOneOfTheWorkbook) {
    Harness h;
    h.open("main");
    h.click("main", "Command2");
    h.click("mogura", "Command1");
    h.click("moguramain", "Command1");
    ASSERT_EQ(h.openScreens(), QStringList{"moguramain"});
    const int beepsBefore = h.beeper.count;

    // The player hits every mole the holes name, and leaves the poo and the
    // sushi alone, so the game lasts its twenty seconds.
    const std::map<QString, int> points = {{u"ソロ土竜"_s, 4},
                                           {u"三匹の土竜"_s, 8},
                                           {u"メカディグダ"_s, 10},
                                           {u"メカダグドリオ"_s, 15}};
    int total = 0, hits = 0;
    for (int step = 0; step < 200; ++step) {
        for (int n = 0; n < 20; ++n) {
            const auto it = points.find(h.c("moguramain", "Image1", n).widget()->accessibleName());
            if (it == points.end())
                continue;
            h.click("moguramain", "Image1", n);
            total += it->second;
            ++hits;
            ASSERT_EQ(h.c("moguramain", "Label4").caption(), QString::number(total));
        }
        ASSERT_TRUE(h.isOpen("moguramain")) << step;
        h.advance(100);
    }
    ASSERT_EQ(h.openScreens(), QStringList{"mogurahyouka"});
    EXPECT_GT(hits, 20);
    EXPECT_EQ(h.beeper.count - beepsBefore, hits);
    EXPECT_EQ(h.shared().score, total);
    EXPECT_EQ(h.c("mogurahyouka", "Label5").caption(), QString::number(total));
    const mogura::Rating& rating = mogura::ratingFor(qint16(total));
    EXPECT_EQ(h.c("mogurahyouka", "Label4").caption(), QString::fromUtf8(rating.word));

    h.boxes.answers = {u"もぐら名人"_s, u"楽勝\t\"=1+1\""_s};
    h.click("mogurahyouka", "Command2");
    EXPECT_EQ(h.openScreens(), QStringList{"mogurarank"});
    EXPECT_TRUE(h.boxes.messages.isEmpty()) << h.boxes.messages.join(u" | "_s).toStdString();

    const auto cells = openpyxlRow(h.rankingPath(), 2, 2);
    if (!cells)
        SKIP_WITHOUT_TOOL("/usr/bin/python3 with openpyxl is not installed");
    EXPECT_EQ(*cells,
              (QStringList{u"'もぐら名人'"_s, QString::number(total), u"'楽勝\\t\"=1+1\"'"_s}));

    h.click("mogurarank", "Command1");
    EXPECT_EQ(h.openScreens(), QStringList{"mogura"});
}
