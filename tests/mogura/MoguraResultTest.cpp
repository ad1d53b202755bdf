// SPDX-License-Identifier: GPL-3.0-or-later
// The mole result: the rating table at its boundaries with its colours, the
// registration's two boxes, and the ways on.

#include "Harness.h"

#include "forms/Fonts.h"
#include "mogura/MoguraResult.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The score has to be in the shared state before the screen opens, since opening is when the
// labels are filled from it.
void openResult(Harness& h, qint16 score) {
    h.shared().score = score;
    h.open("mogurahyouka");
}

} // namespace

// Each row is tested at its highest and lowest total, so a limit that is off by one fails: 150 is
// still the top row and 149 already the second. The ends of the table are 32767, the largest
// qint16, and 0. Rows marked none expect the colour of the design.
TEST(MoguraRatings, EachTotalGetsItsRowsWordAndOnlyTheTopFourRowsAColour) {
    const std::optional<forms::Colour> none;
    const struct {
        qint16 score;
        QString word;
        std::optional<forms::Colour> colour;
    } cases[] = {
        {32767, u"超人"_s, 0x000000C0}, {150, u"超人"_s, 0x000000C0},
        {149, u"ムドー"_s, 0x00C00000}, {130, u"ムドー"_s, 0x00C00000},
        {129, u"人間"_s, 0x00C000C0},   {110, u"人間"_s, 0x00C000C0},
        {109, u"サル"_s, 0x00008000},   {100, u"サル"_s, 0x00008000},
        {99, u"ｹﾞｽ"_s, none},           {80, u"ｹﾞｽ"_s, none},
        {79, u"ダミッジ"_s, none},      {60, u"ダミッジ"_s, none},
        {59, u"植物人間"_s, none},      {40, u"植物人間"_s, none},
        {39, u"リップス"_s, none},      {20, u"リップス"_s, none},
        {19, u"廃人"_s, none},          {10, u"廃人"_s, none},
        {9, u"ゾロメ"_s, none},         {0, u"ゾロメ"_s, none},
    };
    Harness h;
    // The same screen object is opened and closed for every case, so a colour left over from the
    // case before would be caught. The coloured rows come first, which makes the 99 case the first
    // one able to show it.
    auto& result = h.screen("mogurahyouka");
    // Each opening starts from the design: a colour never carries over.
    for (const auto& k : cases) {
        openResult(h, k.score);
        // Label3 serves as the reference for the uncoloured state, so the test does not need to
        // know the design's colour value.
        const forms::Colour defaultColour = h.c("mogurahyouka", "Label3").foreColour();
        EXPECT_EQ(h.c("mogurahyouka", "Label5").caption(), QString::number(k.score));
        EXPECT_EQ(h.c("mogurahyouka", "Label4").caption(), k.word) << k.score;
        EXPECT_EQ(h.c("mogurahyouka", "Label4").foreColour(), k.colour.value_or(defaultColour))
            << k.score;
        EXPECT_EQ(h.c("mogurahyouka", "Label4").widget()->accessibleName(), k.word);
        // Closing makes the next openResult() load the screen again with the new score.
        h.rt().close(result);
    }
    // The word is stored as UTF-8 and spelt in half-width katakana, with the voiced mark as a
    // character of its own. The escapes pin those three code units, which full-width ゲス would not
    // match. 80 is the lowest total of that row.
    EXPECT_EQ(QString::fromUtf8(mogura::ratingFor(80).word), u"\uFF79\uFF9E\uFF7D"_s);
}

TEST(MoguraResult, FocusMovesFromBackToRegisterToRetry) {
    Harness h;
    openResult(h, 12);
    QWidget* window = h.screen("mogurahyouka").window();
    EXPECT_EQ(window->windowTitle(), u"Form1"_s);
    EXPECT_EQ(window->size(), QSize(312, 267));
    QStringList chain;
    // Unlike the menu test's walk, this one does not skip disabled buttons, so it fixes the order
    // of all three whatever their state.
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w->objectName();
    EXPECT_EQ(chain, (QStringList{"Command1", "Command2", "Command3"}));
    QCoreApplication::processEvents(); // the window's activation
    EXPECT_EQ(QApplication::focusWidget(), h.c("mogurahyouka", "Command1").widget());
}

TEST(MoguraResult, ScreenHasNoFontOfItsOwnWhileEachControlHasItsDesignFont) {
    // The result screen has a back colour but no font of its own: the
    // window keeps the toolkit's, and each control carries its own.
    Harness h;
    openResult(h, 12);
    // A null family is how a design says that it names no font. The next line checks the result:
    // the window falls back to the default font.
    EXPECT_EQ(mogura::MoguraResult::kDesign.font.family, nullptr);
    EXPECT_EQ(h.screen("mogurahyouka").window()->font(), forms::defaultFont());
    const struct {
        const char* control;
        double points;
    } fonts[] = {{"Label1", 26.25}, {"Label2", 18},   {"Label5", 18},   {"Label3", 18},
                 {"Label4", 18},    {"Command3", 18}, {"Command2", 18}, {"Command1", 18}};
    // Fonts are compared whole, with the expected one made by designFont(), so family and size are
    // both covered. Only Label1 has a size of its own, 26.25 points.
    for (const auto& f : fonts)
        EXPECT_EQ(h.c("mogurahyouka", f.control).widget()->font(),
                  forms::designFont({"HG正楷書体-PRO", f.points}))
            << f.control;
}

TEST(MoguraResult, BothBoxesCancelledRegisterEmptyTextsWithTheTotal) {
    Harness h;
    h.open("mogura");
    h.click("mogura", "Command1");
    // Starts a round. Advancing the time by 20'000 plays it to its end, after which the result
    // screen opens without another click.
    h.click("moguramain", "Command1");
    h.advance(20'000);
    ASSERT_EQ(h.openScreens(), QStringList{"mogurahyouka"});
    h.c("mogurahyouka", "Label5").setCaption(u"77"_s); // what the player sees is what counts
    h.click("mogurahyouka", "Command2");
    // The order matters: the name is asked for first, then the comment. No answers are scripted,
    // so both come back empty, and the entry is still registered.
    EXPECT_EQ(h.boxes.prompts,
              (QStringList{u"名前を入力してください"_s, u"一言コメントをどうぞ！"_s}));
    EXPECT_EQ(h.openScreens(), QStringList{"mogurarank"});
    EXPECT_EQ(h.c("mogurarank", "na", 0).caption(), QString());
    // The board shows the 77 put into the label, so registration reads the caption and not the
    // score kept in the shared state. The ranking is empty, so 77 takes the first place, index 0.
    EXPECT_EQ(h.c("mogurarank", "pnt", 0).caption(), u"77"_s);
    EXPECT_EQ(h.c("mogurarank", "komen", 0).caption(), QString());
    EXPECT_EQ(h.shared().newna, u"0"_s) << "consumed by the board";
}

TEST(MoguraResult, RetryAndBackLeaveNoPendingEntry) {
    for (const auto& [button, opens] :
         {std::pair{"Command3", "moguramain"}, std::pair{"Command1", "mogura"}}) {
        Harness h;
        // A marker value: if either button wrote a pending entry, it would no longer be there at
        // the end.
        h.shared().newna = u"keep"_s;
        openResult(h, 88);
        h.click("mogurahyouka", button);
        EXPECT_EQ(h.openScreens(), QStringList{opens}) << button;
        // Retry resets the score for the new round, while going back leaves the 88 as it was.
        EXPECT_EQ(h.shared().score, QByteArray(button) == "Command3" ? 0 : 88) << button;
        EXPECT_EQ(h.shared().newna, u"keep"_s);
        EXPECT_EQ(h.shared().newpnt, 0);
        EXPECT_TRUE(h.boxes.prompts.isEmpty());
    }
}
