// A whole visit to the slot corner on real widgets, from the main menu through
// a game and its result to the ranking workbook on disk, read back by an
// independent reader.

#include "SlotMachine.h"

#include <QProcess>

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

    QProcess python;
    python.start(u"/usr/bin/python3"_s,
                 {u"-c"_s,
                  u"import sys, openpyxl\n"
                  "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                  "print(ws.cell(2, 12).value, ws.cell(2, 13).value, ws.cell(2, 14).value)"_s,
                  h.rankingPath()});
    if (!python.waitForFinished(30'000) || python.exitStatus() != QProcess::NormalExit)
        GTEST_SKIP() << "python3 did not run";
    if (python.exitCode() != 0) {
        const QString err = QString::fromUtf8(python.readAllStandardError());
        if (err.contains(u"No module named 'openpyxl'"_s))
            GTEST_SKIP() << "openpyxl is not installed";
        FAIL() << err.toStdString();
    }
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              u"はなこ 25 7が揃わない"_s);
}
