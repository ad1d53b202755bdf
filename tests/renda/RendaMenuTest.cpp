// SPDX-License-Identifier: GPL-3.0-or-later
// The rapid-tap menu and the rules: the blinking title, where the buttons
// lead, and the rules text exactly as the player reads it.

#include "Harness.h"

#include "renda/RendaMenu.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks the rapid-tap menu's blinking title, the screen each button leads to, and the rules text
// down to single characters. The expected rules are put together from counted runs of spaces,
// since ideographic spaces, tabs and plain spaces cannot be told apart by eye. The text test
// compares the text box with those lines joined by CRLF, then counts the characters separately, so
// a slip in the expected lines would show up as well.
QString repeated(char16_t ch, int n) {
    return QString(n, QChar(ch));
}

// The rules, line by line, without their line ends.
QStringList expectedRuleLines() {
    // The rules mix ideographic spaces (U+3000) with tabs for their indents, so both get a name
    // here and are never typed as blanks.
    const QString ideo = repeated(u'\u3000', 1);
    const QString tab = QStringLiteral("\t");
    return {
        repeated(u'\u3000', 15) + u"連打ゲーム"_s,
        ideo,
        u"単純に連打回数を競うゲームです。"_s,
        u"叩いた回数でランク付きます。ランクの種類は次の通りです。"_s,
        tab,
        tab + u"２５０回以上\u3000「？？？」"_s,
        tab + u"２００回以上\u3000「？？？」"_s,
        tab + u"１５０回以上\u3000「？？？」"_s,
        tab + u"１００回以上\u3000「アウストラロピテクス」"_s,
        tab + ideo + u"８０回以上\u3000「人間」"_s,
        tab + ideo + u"６０回以上\u3000「凡人」"_s,
        tab + ideo + u"４０回以上\u3000「ゲス」"_s,
        tab + ideo + u"２０回以上\u3000「ミジンコ」"_s + repeated(u' ', 11) +
            repeated(u'\u3000', 13),
        repeated(u'\u3000', 5) + repeated(u' ', 6) + u"１０回以上\u3000「ぞうりむし」"_s,
        ideo + tab + ideo + u"１０回以下\u3000「ヌンヌ」"_s,
        repeated(u'\u3000', 24) + u"・・・みたいな感じです。"_s,
        u"ランキング機能もあるので頑張って高得点を目指してください。"_s,
    };
}

} // namespace

TEST(RendaMenu, TitleIsHiddenAtTheFirstTickAndEveryOpeningBlinksFromThatPhase) {
    Harness h;
    // Taken before the screen opens and used again after it has closed and reopened, so the screen
    // object must outlive its window.
    auto& menu = h.screen<renda::RendaMenu>("renda");
    // Reads the control anew at each call, so the same check serves both openings.
    const auto titleShown = [&] { return h.c("renda", "Label1").visible(); };
    h.open("renda");
    EXPECT_EQ(menu.hyouji, 0);
    EXPECT_TRUE(titleShown());
    h.advance(49);
    EXPECT_TRUE(titleShown());
    h.advance(1);
    EXPECT_FALSE(titleShown());
    EXPECT_EQ(menu.hyouji, 1);
    h.advance(50);
    EXPECT_TRUE(titleShown());
    EXPECT_EQ(menu.hyouji, 0);
    h.advance(50); // leaves the title hidden, phase 1

    // Away to the rules and back: the closed menu does not tick, and the new
    // opening starts again with the title shown and hidden at the first tick.
    h.click("renda", "Command3");
    EXPECT_EQ(h.openScreens(), QStringList{"rensetu"});
    h.advance(1025);
    EXPECT_EQ(menu.hyouji, 1);
    h.click("rensetu", "Command1");
    EXPECT_EQ(h.openScreens(), QStringList{"renda"});
    EXPECT_EQ(menu.hyouji, 0);
    EXPECT_TRUE(titleShown());
    h.advance(50);
    EXPECT_FALSE(titleShown());
    h.advance(50);
    EXPECT_TRUE(titleShown());
}

// Each case needs a harness of its own, because a click replaces the menu with another screen.
TEST(RendaMenu, ButtonsOpenTheirScreenInsteadOfTheMenuWithoutABeep) {
    const struct {
        const char* button;
        const char* opens;
    } cases[] = {{"Command1", "rendamain"},
                 {"Command2", "rentest"},
                 {"Command3", "rensetu"},
                 {"Command4", "main"}};
    for (const auto& k : cases) {
        Harness h;
        h.open("renda");
        h.click("renda", k.button);
        EXPECT_EQ(h.openScreens(), QStringList{k.opens}) << k.button;
        EXPECT_EQ(h.beeper.count, 0) << k.button;
        EXPECT_FALSE(h.ended) << k.button;
    }
}

// The escapes spell out characters that look alike in an editor: a full-width exclamation mark
// (U+FF01) followed by an ASCII one, and half-width katakana, in which the voiced mark U+FF9E is a
// character of its own.
TEST(RendaMenu, CaptionsKeepTheirFullAndHalfWidthCharacters) {
    Harness h;
    h.open("renda");
    EXPECT_EQ(h.c("renda", "Label1").caption(), u"\u9023\u6253\uFF01!"_s);
    EXPECT_EQ(h.c("renda", "Command2").caption(), u"\uFF97\uFF9D\uFF77\uFF9D\uFF78\uFF9E表示"_s);
}

TEST(RendaRules, TextIsTheSeventeenLinesEachEndedByCrLf) {
    Harness h;
    h.open("rensetu");
    const QString text = h.c("rensetu", "Text1").caption();

    const QStringList lines = expectedRuleLines();
    ASSERT_EQ(lines.size(), 17);
    // join() puts 16 line breaks between the 17 lines, and the last one is added by hand.
    EXPECT_EQ(text, lines.join(u"\r\n"_s) + u"\r\n"_s);

    // The same, counted character by character.
    QMap<char16_t, int> counts;
    // Each comparison below adds 0 or 1 to its total.
    int fullWidthDigits = 0, asciiDigits = 0;
    for (const QChar ch : text) {
        ++counts[ch.unicode()];
        fullWidthDigits += ch.unicode() >= 0xFF10 && ch.unicode() <= 0xFF19;
        asciiDigits += ch.unicode() >= '0' && ch.unicode() <= '9';
    }
    // These totals can be worked out from the lines above. The 17 plain spaces are the 11 after
    // one rank and the 6 before another, and the 24 digits are four three-digit and six two-digit
    // scores. A change to the rules text has to update both the lines and these totals.
    EXPECT_EQ(counts[u'\u3000'], 74);
    EXPECT_EQ(counts[u'\t'], 10);
    EXPECT_EQ(counts[u' '], 17);
    EXPECT_EQ(counts[u'\r'], 17);
    EXPECT_EQ(counts[u'\n'], 17);
    EXPECT_EQ(fullWidthDigits, 24);
    EXPECT_EQ(asciiDigits, 0);
    EXPECT_EQ(text.count(u"\r\n"_s), 17);
    EXPECT_TRUE(text.endsWith(u"ください。\r\n"_s));

    // The player sees seventeen lines, then the empty one after the last break.
    auto* box = qobject_cast<QPlainTextEdit*>(h.c("rensetu", "Text1").widget());
    ASSERT_NE(box, nullptr);
    // Must hold before the loop, which looks up blocks by number. Seventeen breaks make 18 blocks,
    // so each CRLF counts as a single break.
    ASSERT_EQ(box->document()->blockCount(), 18);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(box->document()->findBlockByNumber(i).text(), lines[i]) << "line " << i + 1;
}

TEST(RendaRules, TextBoxCannotBeEditedOrFocusedAndBackLeadsToTheMenu) {
    Harness h;
    h.open("rensetu");
    auto* box = qobject_cast<QPlainTextEdit*>(h.c("rensetu", "Text1").widget());
    ASSERT_NE(box, nullptr);
    const QString before = box->toPlainText();
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);
    // A QPlainTextEdit receives mouse events through its viewport, so the click goes there, while
    // the keys are sent to the box itself.
    QTest::mouseClick(box->viewport(), Qt::LeftButton);
    QTest::keyClicks(box, QStringLiteral("abc"));
    EXPECT_FALSE(box->hasFocus());
    EXPECT_EQ(box->toPlainText(), before);

    h.click("rensetu", "Command1");
    EXPECT_EQ(h.openScreens(), QStringList{"renda"});
}
