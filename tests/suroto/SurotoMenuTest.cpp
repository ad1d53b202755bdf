// SPDX-License-Identifier: GPL-3.0-or-later
// The slot menu and the rules: the two pictures cycling on one counter, where
// the buttons lead, and the rules text exactly as the player reads it.

#include "Harness.h"

#include "suroto/SurotoMenu.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The accessible name tells what a picture looks like; a design picture and its twin in the store
// share it, so it can't tell them apart.
QString spoken(Harness& h, const char* control, int index = -1) {
    return h.c("suroto", control, index).widget()->accessibleName();
}

// Whether the menu picture shows store picture Image3(index) itself.
bool showsStore(Harness& h, const char* image, int index) {
    // Compares identity, not looks: an equal image from elsewhere does not count as the store's.
    return h.c("suroto", image).picture() == h.c("suroto", "Image3", index).picture();
}

} // namespace

TEST(SurotoMenu, PicturesStartOnTheirDesignAndBothAdvanceOneSharedCounterThroughTheStore) {
    Harness h;
    auto& menu = h.screen<suroto::SurotoMenu>("suroto");
    h.open("suroto");
    const char* const store[] = {"王冠", "オレンジ", "にやけ顔", "7", "コウモリ玉"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(spoken(h, "Image3", i), QString::fromUtf8(store[i]));
        EXPECT_GE(h.c("suroto", "Image3", i).widget()->y(), menu.window()->height()) << i;
        EXPECT_FALSE(h.c("suroto", "Image3", i).widget()->isVisible()) << i;
    }

    // The second round repeats all the checks after a return, so a counter that kept its value
    // while away would fail at once on koma.
    for (int visit = 0; visit < 2; ++visit) {
        EXPECT_EQ(menu.koma, 0);
        EXPECT_EQ(spoken(h, "Image1"), u"王冠"_s);
        EXPECT_EQ(spoken(h, "Image2"), u"7"_s);
        h.advance(299);
        EXPECT_EQ(spoken(h, "Image1"), u"王冠"_s);
        // Both pictures tick at 300 ms. Image1 moves the counter from 0 to 1 and shows place 1,
        // then Image2 moves it to 2 and shows place 2.
        h.advance(1); // Image1 ticks first and takes the orange
        EXPECT_TRUE(showsStore(h, "Image1", 1));
        EXPECT_EQ(spoken(h, "Image1"), u"オレンジ"_s);
        EXPECT_TRUE(showsStore(h, "Image2", 2));
        // Two places on per tick of its own: each picture still shows all five.
        QSet<int> seen1, seen2;
        for (int tick = 1; tick <= 5; ++tick) {
            h.advance(300);
            // The counter before this tick, two steps for each one gone by. For tick 3 it is 6 % 5
            // = 1, so Image1 shows place 2 and Image2 place 3.
            const int k = (2 * tick) % 5;
            EXPECT_TRUE(showsStore(h, "Image1", (k + 1) % 5)) << tick;
            EXPECT_TRUE(showsStore(h, "Image2", (k + 2) % 5)) << tick;
            seen1 << (k + 1) % 5;
            seen2 << (k + 2) % 5;
        }
        // Steps of two around five places reach each place once in five ticks.
        EXPECT_EQ(seen1.size(), 5);
        EXPECT_EQ(seen2.size(), 5);

        // Away to the rules and back: the animation starts over.
        h.click("suroto", "Command3");
        // Several ticks' worth of time on the rules screen, which must not show in the counter on
        // return.
        h.advance(1000);
        h.click("surotosetu", "Command1");
        ASSERT_EQ(h.openScreens(), QStringList{"suroto"});
    }
}

TEST(SurotoMenu, HoursOnTheMenuKeepTheCounterInRangeAndThePicturesOnTheirCycle) {
    Harness h;
    auto& menu = h.screen<suroto::SurotoMenu>("suroto");
    h.open("suroto");
    // 5,400,000 ms at 300 ms a tick are 18,000 ticks for each of the two pictures, and both move
    // the one counter.
    h.advance(90 * 60 * 1000); // 36000 ticks, past a 16-bit counter's end
    ASSERT_GE(menu.koma, 0);
    ASSERT_LT(menu.koma, 5);
    const int before = menu.koma;
    h.advance(300);
    // The order within a tick still holds: Image1 takes the next place and Image2 the one after,
    // so from 4 they show 0 and 1.
    EXPECT_TRUE(showsStore(h, "Image1", (before + 1) % 5));
    EXPECT_TRUE(showsStore(h, "Image2", (before + 2) % 5));
}

TEST(SurotoMenu, ButtonsOpenTheirScreenInsteadOfTheMenu) {
    const struct {
        const char* button;
        const char* caption;
        const char* opens;
    } cases[] = {{"Command1", "PLAY", "surotomain"},
                 {"Command2", "ハイスコア", "surototest"},
                 {"Command3", "取説", "surotosetu"},
                 {"Command4", "BACK", "main"}};
    for (const auto& k : cases) {
        // A new harness for each button, because the click closes the menu that the next case
        // needs.
        Harness h;
        h.open("suroto");
        EXPECT_EQ(h.c("suroto", k.button).caption(), QString::fromUtf8(k.caption));
        h.click("suroto", k.button);
        // A list of exactly one name also proves that the menu itself has closed.
        EXPECT_EQ(h.openScreens(), QStringList{k.opens}) << k.button;
        EXPECT_EQ(h.beeper.count, 0) << k.button;
    }
    Harness h;
    h.open("suroto");
    EXPECT_EQ(h.c("suroto", "Label1").caption(), u"パチスロ"_s);
    EXPECT_EQ(h.c("suroto", "Label2").caption(), u"(\uFF73\uFF7F"_s) << "half-width katakana";
    EXPECT_EQ(h.screen("suroto").window()->windowTitle(), u"Form1"_s);
}

TEST(SurotoRules, TextIsThreeLinesEachEndedByCrLfAndCannotBeEdited) {
    Harness h;
    h.open("surotosetu");
    // The second line holds a single full-width space, so it is not empty, and the last line ends
    // in CR LF as well.
    const QString expected = QString(16, u' ') + u"ゲーム説明\r\n"_s + u"\u3000\r\n"_s +
                             u"時間内にどれだけ絵柄を揃えてスコアが高いかを競うゲームです。\r\n"_s;
    EXPECT_EQ(h.c("surotosetu", "Text1").caption(), expected);

    auto* box = qobject_cast<QPlainTextEdit*>(h.c("surotosetu", "Text1").widget());
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);
    // Click and keys go straight to the widget, past the harness, so it is the box itself that has
    // to refuse them.
    QTest::mouseClick(box->viewport(), Qt::LeftButton);
    QTest::keyClicks(box, u"abc"_s);
    EXPECT_EQ(h.c("surotosetu", "Text1").caption(), expected);
    // The editor gives its lines back with a bare LF, while the control's caption keeps CR LF; the
    // expected text is converted for this comparison only.
    EXPECT_EQ(box->toPlainText(), QString(expected).replace(u"\r\n"_s, u"\n"_s));

    h.click("surotosetu", "Command1");
    EXPECT_EQ(h.openScreens(), QStringList{"suroto"});
}
