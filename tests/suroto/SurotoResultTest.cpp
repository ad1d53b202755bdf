// SPDX-License-Identifier: GPL-3.0-or-later
// The slot result: the title table at its boundaries with its colours, the
// registration with its two input boxes, and where the buttons lead.

#include "Harness.h"

#include "forms/Fonts.h"
#include "book/RankingBook.h"
#include "suroto/SurotoGame.h"
#include "suroto/SurotoResult.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The score has to be in the shared state before the screen opens, because the tests read the
// captions straight after opening. A test that calls this again closes the previous screen first.
void openResult(Harness& h, qint16 score) {
    h.shared().score = score;
    h.open("surotoseiseki");
}

// The defaults are what a caller gets when the read fails: empty texts and a score of 0.
struct SlotRow {
    QString name;
    qint16 score = 0;
    QString comment;
};

// Place one of the slot ranking (columns L to N) as the file holds it.
SlotRow firstSlotPlace(const QString& path) {
    SlotRow row;
    // The lambda fills the row by reference while the book is being read. A failed read is
    // reported as a test failure, but the row is still returned.
    const store::Outcome outcome = store::RankingBook(path).read([&](const store::Sheet& s) {
        // Columns count from 1, so L, M and N are 12, 13 and 14; first place is in row 2.
        row = {s.text(2, 12), s.score(2, 13), s.text(2, 14)};
    });
    EXPECT_TRUE(outcome.ok()) << outcome.detail.toStdString();
    return row;
}

} // namespace

TEST(SurotoTitles, EveryBoundaryLandsInItsRowAndOnlyTheTopFourColourTheTitle) {
    // An empty colour stands for "as designed" and is replaced below by the colour read from the
    // label itself.
    const std::optional<forms::Colour> design;
    // Ranges are given by their highest and lowest score: 60 and 51 share a title, while 61
    // already belongs to the one above. 32767 is the largest qint16.
    const struct {
        qint16 score;
        QString title;
        std::optional<forms::Colour> colour;
    } cases[] = {
        // From the top down, so that every plain title follows a coloured one.
        {32767, u"神？(´\uF8F0ω\uF8F0`)"_s, 0x000000C0},
        {61, u"神？(´\uF8F0ω\uF8F0`)"_s, 0x000000C0},
        {60, u"アンタすごいよ(;´д`)"_s, 0x00C00000},
        {51, u"アンタすごいよ(;´д`)"_s, 0x00C00000},
        {50, u"高得点おめで㌧ヽ(≧▽≦)ノ"_s, 0x00C000C0},
        {41, u"高得点おめで㌧ヽ(≧▽≦)ノ"_s, 0x00C000C0},
        {40, u"並以上？"_s, 0x00008000},
        {31, u"並以上？"_s, 0x00008000},
        {30, u"(\uFF65∀\uFF65)bイイ！"_s, design},
        {21, u"(\uFF65∀\uFF65)bイイ！"_s, design},
        {20, u"並以下？"_s, design},
        {16, u"並以下？"_s, design},
        {15, u"(´_ゝ`)\uFF78\uFF7D"_s, design},
        {11, u"(´_ゝ`)\uFF78\uFF7D"_s, design},
        {10, u"下手過ぎだ(#\uFF9FДﾟ)凸ｺﾞﾗｧ！"_s, design},
        {6, u"下手過ぎだ(#\uFF9FДﾟ)凸ｺﾞﾗｧ！"_s, design},
        {5, u"称号与える価値無し！"_s, design},
        {2, u"称号与える価値無し！"_s, design},
        {1, u"モフラン"_s, design},
        {0, u"Σ(ﾟДﾟ;≡;ﾟДﾟ)ﾏｼﾞ?"_s, design},
    };
    Harness h;
    auto& result = h.screen("surotoseiseki");
    h.open("surotoseiseki");
    // Read before any case sets a score, so this relies on the harness's starting score having an
    // uncoloured title.
    const forms::Colour designColour = h.c("surotoseiseki", "Label5").foreColour();
    h.rt().close(result);
    for (const auto& k : cases) {
        openResult(h, k.score);
        EXPECT_EQ(h.c("surotoseiseki", "Label3").caption(), QString::number(k.score));
        EXPECT_EQ(h.c("surotoseiseki", "Label5").caption(), k.title) << k.score;
        // The same screen is reopened for each case, so a colour left over from 31 would show up
        // at 30, where the design colour is expected.
        EXPECT_EQ(h.c("surotoseiseki", "Label5").foreColour(), k.colour.value_or(designColour))
            << k.score;
        h.rt().close(result);
    }
    // Guards the literal itself: nine UTF-16 units, two of them the private-use U+F8F0, which is
    // easily lost in editing.
    EXPECT_EQ(cases[0].title.size(), 9);
    EXPECT_EQ(cases[0].title.count(QChar(0xF8F0)), 2);
}

TEST(SurotoTitles, EveryCharacterOfEveryTitleIsDrawnNoneLeftAsAGap) {
    // The substitute for the titles' face maps ㌧ to an empty glyph.
    Harness h;
    auto& result = h.screen("surotoseiseki");
    for (const suroto::SlotTitle& t : suroto::kSlotTitles) {
        // An Above row starts one past its bound, so a bound of 60 is tried with 61; other rows
        // are tried with the bound itself.
        openResult(h, t.test == suroto::SlotTitle::Test::Above ? qint16(t.bound + 1) : t.bound);
        const QWidget* label = h.c("surotoseiseki", "Label5").widget();
        // Stops here if the score led to another row, since the glyph checks below would then
        // examine the wrong text.
        ASSERT_EQ(static_cast<const QLabel*>(label)->text(), QString::fromUtf8(t.title));
        const QString face = label->font().families().value(0, label->font().family());
        // Goes by whole code points, so a character outside the BMP is not split into surrogates.
        for (const char32_t ch : QString::fromUtf8(t.title).toUcs4())
            EXPECT_FALSE(forms::drawsBlank(label->font(), ch))
                << t.title << " U+" << std::hex << unsigned(ch) << " in " << face.toStdString();
        EXPECT_EQ(label->font().pixelSize(), 24) << t.title;
        h.rt().close(result);
    }
}

TEST(SurotoResult, RegistrationAsksNameThenCommentAndBothCancelledStillRegisterEmpty) {
    Harness h;
    openResult(h, 12);
    h.click("surotoseiseki", "Command2"); // no answers queued: both boxes cancelled
    EXPECT_EQ(h.boxes.prompts,
              (QStringList{u"名前を入力してください"_s, u"一言コメントをどうぞ！"_s}));
    EXPECT_EQ(h.openScreens(), QStringList{"surotorank"});
    EXPECT_EQ(h.c("surotorank", "na", 0).caption(), QString());
    EXPECT_EQ(h.c("surotorank", "pnt", 0).caption(), u"12"_s);
    EXPECT_EQ(h.c("surotorank", "komen", 0).caption(), QString());
    const SlotRow row = firstSlotPlace(h.rankingPath());
    EXPECT_EQ(row.name, QString());
    // An unwritten row would also give an empty name and comment; the 12 is what shows that the
    // entry was stored.
    EXPECT_EQ(row.score, 12);
    EXPECT_EQ(row.comment, QString());
}

TEST(SurotoResult, RegistrationKeepsWhatWasTypedExactly) {
    Harness h;
    openResult(h, 21);
    // Leading blanks, half-width kana, a tab, a formula-like text, an ideographic space and a
    // private-use character would each reveal trimming, normalising or evaluation on the way to
    // the file.
    const QString name = u"  ﾀﾛｳ\t=SUM(A1)"_s;
    const QString comment = u"\u3000また来ます\uF8F0"_s;
    // Answers are queued in the order of the prompts, name first.
    h.boxes.answers = {name, comment};
    h.click("surotoseiseki", "Command2");
    ASSERT_EQ(h.openScreens(), QStringList{"surotorank"});
    const SlotRow row = firstSlotPlace(h.rankingPath());
    EXPECT_EQ(row.name, name);
    EXPECT_EQ(row.score, 21);
    EXPECT_EQ(row.comment, comment);
}

TEST(SurotoResult, RetryStartsANewGameAndBackLeadsToTheMenu) {
    Harness h;
    openResult(h, 40);
    h.click("surotoseiseki", "Command1");
    EXPECT_EQ(h.openScreens(), QStringList{"surotomain"});
    EXPECT_EQ(h.c("surotomain", "Label4").caption(), u"30"_s);
    EXPECT_EQ(h.c("surotomain", "Label2").caption(), u"0"_s);
    // The field is expected to be one more than the 30 in the caption.
    EXPECT_EQ(h.screen<suroto::SurotoGame>("surotomain").nokori, 31);
    EXPECT_EQ(h.shared().score, 0);

    h.rt().close(h.screen("surotomain"));
    // The score is set anew because the retry has reset it to 0.
    openResult(h, 40);
    // The trailing space belongs to the caption, and the accessible name must keep it too.
    EXPECT_EQ(h.c("surotoseiseki", "Command3").caption(), u"戻る "_s);
    EXPECT_EQ(h.c("surotoseiseki", "Command3").widget()->accessibleName(), u"戻る "_s);
    h.click("surotoseiseki", "Command3");
    EXPECT_EQ(h.openScreens(), QStringList{"suroto"});
    // Checked last, so that it covers both buttons: neither may ask for a name or comment.
    EXPECT_TRUE(h.boxes.prompts.isEmpty());
}
