// SPDX-License-Identifier: GPL-3.0-or-later
// The monster corner's title and rules: where the buttons lead, the title
// drawing as a screen reader names it, and the rules text exactly as written.

#include "Harness.h"

#include "ikusei/IkuseiRules.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Clicks through the title and its rules screen and checks which screen is left open, what the
// title's controls show, and that the rules text matches line by line. Each test builds its own
// Harness, opens "ikusei" first and then addresses controls by screen name and control name. The
// rules text is compared at its source, without a screen, before the text box on the rules screen
// is checked for being read-only.
TEST(IkuseiTitle, ButtonsOpenTheirScreenAndCloseTheTitle) {
    const struct {
        const char* button;
        const char* opens;
    } cases[] = {{"Command1", "ikusei1"}, {"Command3", "ikuseisetu"}, {"Command2", "main"}};
    // A fresh Harness for each button, because the click closes the title and leaves nothing to
    // click for the next case.
    for (const auto& k : cases) {
        Harness h;
        h.open("ikusei");
        h.click("ikusei", k.button);
        EXPECT_EQ(h.openScreens(), QStringList{QString::fromLatin1(k.opens)}) << k.button;
    }
}

TEST(IkuseiTitle, ShowsTheNamedDrawingTheTwoColouredTitleAndTheButtons) {
    Harness h;
    h.open("ikusei");
    EXPECT_EQ(h.screen("ikusei").window()->windowTitle(), u"Form1"_s);
    EXPECT_EQ(h.c("ikusei", "Image1").widget()->accessibleName(), u"いくせいげーむ"_s);
    EXPECT_FALSE(h.c("ikusei", "Image1").picture()->pixmap.isNull());
    EXPECT_EQ(h.c("ikusei", "Label1").caption(), u"いくせい"_s);
    EXPECT_EQ(h.c("ikusei", "Label1").foreColour(), 0x000080FFu);
    EXPECT_EQ(h.c("ikusei", "Label2").caption(), u"げーむ"_s);
    EXPECT_EQ(h.c("ikusei", "Label2").foreColour(), 0x00FF80FFu);
    for (const char* button : {"Command1", "Command2", "Command3"})
        EXPECT_TRUE(h.c("ikusei", button).widget()->isEnabled()) << button;
}

TEST(IkuseiRules, ShowsTheTwelveLinesAndLeadsBackToTheTitle) {
    const QString ideo = u"\u3000"_s;
    const QStringList lines = {
        QString(12, QChar(0x3000)) + u"ゲーム説明"_s,
        ideo,
        u"モンスターにトレーニングや勉強をさせて強くし"_s,
        u"ていきましょう。"_s,
        ideo,
        u"でもたまには休息や、エサを与えないと死んでし"_s,
        u"まうので注意してください。"_s,
        ideo,
        u"このゲームには対戦機能もありますので是非全"_s,
        u"員に勝てるよう頑張ってください☆"_s,
        u" "_s,
        u"闘技場で最強の敵を倒すとワクモコのメイン画面に隠されたページが出てきます"_s,
    };
    // join() sets CR LF between the twelve lines only, so one more is added: the text must end in
    // a line break too, twelve in all.
    EXPECT_EQ(QString::fromUtf8(ikusei::IkuseiRules::rulesText()),
              lines.join(u"\r\n"_s) + u"\r\n"_s);

    Harness h;
    h.open("ikusei");
    h.click("ikusei", "Command3");
    auto* text = qobject_cast<QPlainTextEdit*>(h.c("ikuseisetu", "Text1").widget());
    // Stops here on a null cast, before the checks below use the pointer.
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->focusPolicy(), Qt::NoFocus);
    h.click("ikuseisetu", "Command1");
    EXPECT_EQ(h.openScreens(), QStringList{u"ikusei"_s});
}
