// SPDX-License-Identifier: GPL-3.0-or-later
// The mole corner's menu and rules: the design as the player meets it (the
// pictures by name, the focus order), where the buttons lead, and the rules
// text character for character.

#include "Harness.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Fills with U+3000, the full-width blank, written as an escape because in the source it could
// hardly be told from ordinary spaces. The rules text mixes both kinds, so each has its own
// helper: ideo(3) gives three full-width blanks, spaces(3) three ASCII ones.
QString ideo(int n) {
    return QString(n, QChar(u'\u3000'));
}
QString spaces(int n) {
    return QString(n, QChar(u' '));
}

// The buttons that take the keyboard focus, in the order Tab moves it.
QStringList focusChain(QWidget* window) {
    QStringList names;
    // Qt's focus chain is a ring, so the walk ends when it comes round to the window, which is
    // itself left out. Labels and pictures drop out by their focus policy, and disabled widgets
    // are skipped because Tab passes over them.
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled())
            names << w->objectName();
    return names;
}

} // namespace

TEST(MoguraMenu, ShowsTheTitleBetweenTwoMoleTriosAndMovesTheFocusInButtonOrder) {
    Harness h;
    h.open("mogura");
    QWidget* window = h.screen("mogura").window();
    EXPECT_EQ(window->windowTitle(), u"Form2"_s);
    EXPECT_EQ(window->size(), QSize(509, 274));
    EXPECT_EQ(h.c("mogura", "Label1").caption(), u"土龍殺し！"_s);
    for (const char* image : {"Image1", "Image2"}) {
        const forms::Control& trio = h.c("mogura", image);
        EXPECT_EQ(trio.widget()->accessibleName(), u"三匹の土竜"_s) << image;
        EXPECT_EQ(trio.picture()->pixmap.size(), QSize(92, 68)) << image;
    }
    // Both trios have the same name and size, so the loop above would also pass if the two
    // controls shared one picture. This check requires a picture for each control.
    EXPECT_NE(h.c("mogura", "Image1").picture(), h.c("mogura", "Image2").picture());
    EXPECT_EQ(h.c("mogura", "Command3").widget()->accessibleName(), u"規約"_s);
    EXPECT_EQ(h.c("mogura", "Command1").backColour(), forms::kButtonShadow);
    EXPECT_EQ(focusChain(window), (QStringList{"Command1", "Command2", "Command3", "Command4"}));
    // focusWidget() names a widget only once its window is active, and activation arrives as an
    // event. Without this call the next check could run before any button has the focus.
    QCoreApplication::processEvents(); // the window's activation
    EXPECT_EQ(QApplication::focusWidget(), h.c("mogura", "Command1").widget());
}

TEST(MoguraMenu, EachButtonOpensItsScreenInPlaceOfTheMenu) {
    const struct {
        const char* button;
        const char* opens;
    } cases[] = {{"Command1", "moguramain"},
                 {"Command2", "moguratest"},
                 {"Command3", "mogusetu"},
                 {"Command4", "main"}};
    for (const auto& k : cases) {
        // A fresh game for each button, because the click takes the menu off the screen and the
        // next button could not be pressed there.
        Harness h;
        h.open("mogura");
        h.click("mogura", k.button);
        // Comparing the whole list checks two things at once: the target is open and the menu is
        // closed. Command4 goes back to the main menu, and the check below makes sure that this
        // does not end the game.
        EXPECT_EQ(h.openScreens(), QStringList{k.opens}) << k.button;
        EXPECT_FALSE(h.ended) << k.button;
    }
}

// One game runs through all three round trips, so a screen left open by one trip would show up in
// the next. The way back is Command1 on the rules and the view-only board, but Command2 on the
// game screen. The checks between trips are ASSERTs because the following click needs the menu to
// be open.
TEST(MoguraMenu, MainMenuLeadsHereAndEveryWayBackEndsHere) {
    Harness h;
    h.open("main");
    h.click("main", "Command2");
    ASSERT_EQ(h.openScreens(), QStringList{"mogura"});
    h.click("mogura", "Command3");
    h.click("mogusetu", "Command1");
    ASSERT_EQ(h.openScreens(), QStringList{"mogura"});
    h.click("mogura", "Command1");
    h.click("moguramain", "Command2");
    ASSERT_EQ(h.openScreens(), QStringList{"mogura"});
    h.click("mogura", "Command2");
    h.click("moguratest", "Command1");
    EXPECT_EQ(h.openScreens(), QStringList{"mogura"});
}

TEST(MoguraRules, TextIsTheFourteenLinesWithTheirCountedBlanksEachEndedByCrLf) {
    Harness h;
    h.open("mogusetu");
    // Blanks are given as counts so that a lost or swapped one is visible here. The seventh line,
    // for example, holds 6 + 3 + 1 + 1 = 11 full-width blanks, which is the 11 in the sum further
    // down.
    const QStringList lines = {
        spaces(23) + u"土竜殺し規約"_s + ideo(3),
        u"一、次々に出てくる土竜を叩きまくってください"_s,
        ideo(6) + u"ソロ土竜"_s + ideo(2) + u"・・・４点"_s,
        ideo(6) + u"三匹の土竜・・・８点"_s,
        ideo(1) + spaces(10) + u"メカディグダ・・・10点"_s + ideo(1) + spaces(3),
        spaces(8) + ideo(2) + u"メカダグドリオ・・・15点"_s + ideo(2) + spaces(1),
        ideo(6) + u"？？？"_s + ideo(3) + u"・・・"_s + ideo(1) + u"-10点"_s + ideo(1),
        ideo(1) + spaces(11) + u"寿司"_s + ideo(4) + u"・・・"_s + ideo(1) + u"残り時間＋２"_s +
            ideo(3),
        u"二、土竜の事を「ディ○ダ」、「ダグ○リオ」などと言"_s,
        u"ってはいけません"_s + ideo(1),
        ideo(1),
        u"三、ランキング一位を目指しましょう"_s,
        ideo(1),
        u"四、残り１０秒を切ると「メカダグドリオ」が出てきます"_s,
    };
    const QString text = h.c("mogusetu", "Text1").caption();
    // join() puts a line end only between lines, 13 for 14 lines. The one added here ends the last
    // line too.
    EXPECT_EQ(text, lines.join(u"\r\n"_s) + u"\r\n"_s);
    // Counted independently of the lines above.
    EXPECT_EQ(text.count(u'\u3000'), 3 + 8 + 6 + 2 + 4 + 11 + 9 + 1 + 1 + 1);
    // The ASCII blanks by line: 23 in the title, 10 + 3 in the fifth line, 8 + 1 in the sixth and
    // 11 in the eighth, 56 in all.
    EXPECT_EQ(text.count(u' '), 23 + 13 + 9 + 11);
    EXPECT_EQ(text.count(u"\r\n"_s), 14);
    // With 14 pairs counted above, 14 of each single character proves that no CR or LF stands
    // alone.
    EXPECT_EQ(text.count(u'\r'), 14);
    EXPECT_EQ(text.count(u'\n'), 14);

    auto* box = qobject_cast<QPlainTextEdit*>(h.c("mogusetu", "Text1").widget());
    ASSERT_NE(box, nullptr);
    // The line end after the fourteenth line opens an empty fifteenth block, so the loop below
    // compares only the first 14. Blocks hold their text without line ends, which is why they are
    // compared with the bare lines.
    ASSERT_EQ(box->document()->blockCount(), 15);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(box->document()->findBlockByNumber(i).text(), lines[i]) << "line " << i + 1;
}

TEST(MoguraRules, TextCannotBeFocusedScrolledOrChangedAndBackLeadsToTheMenu) {
    Harness h;
    h.open("mogusetu");
    QWidget* window = h.screen("mogusetu").window();
    EXPECT_EQ(window->windowTitle(), u"Form1"_s);
    auto* box = qobject_cast<QPlainTextEdit*>(h.c("mogusetu", "Text1").widget());
    ASSERT_NE(box, nullptr);
    const QString before = box->toPlainText();
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The click goes to the viewport, the child widget that receives the mouse in a scroll area.
    // Click and keys are sent straight to the box, so the text has to hold out even when input
    // reaches it without the focus.
    QTest::mouseClick(box->viewport(), Qt::LeftButton);
    QTest::keyClicks(box, u"abc"_s);
    EXPECT_EQ(box->toPlainText(), before);
    // The box is missing from the chain because it is disabled, which leaves the back button as
    // the only stop for Tab.
    EXPECT_EQ(focusChain(window), QStringList{"Command1"});
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), h.c("mogusetu", "Command1").widget());

    h.click("mogusetu", "Command1");
    EXPECT_EQ(h.openScreens(), QStringList{"mogura"});
}
