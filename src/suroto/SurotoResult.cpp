// SPDX-License-Identifier: GPL-3.0-or-later
#include "suroto/SurotoResult.h"

namespace suroto {

using namespace forms;

namespace {
constexpr const char* kGothic = "ＭＳ Ｐゴシック";
using T = SlotTitle::Test;
} // namespace

// The top title holds U+F8F0 twice, the private-use character that stands for
// a byte the old Japanese code page shows as a blank.
const SlotTitle kSlotTitles[11] = {
    {T::Above, 60, "神？(´\uF8F0ω\uF8F0`)", 0x000000C0},
    {T::Above, 50, "アンタすごいよ(;´д`)", 0x00C00000},
    {T::Above, 40, "高得点おめで㌧ヽ(≧▽≦)ノ", 0x00C000C0},
    {T::Above, 30, "並以上？", 0x00008000},
    {T::Above, 20, "(･∀･)bイイ！", std::nullopt},
    {T::Above, 15, "並以下？", std::nullopt},
    {T::Above, 10, "(´_ゝ`)ｸｽ", std::nullopt},
    {T::Above, 5, "下手過ぎだ(#ﾟДﾟ)凸ｺﾞﾗｧ！", std::nullopt},
    {T::Above, 1, "称号与える価値無し！", std::nullopt},
    {T::Equal, 1, "モフラン", std::nullopt},
    {T::Equal, 0, "Σ(ﾟДﾟ;≡;ﾟДﾟ)ﾏｼﾞ?", std::nullopt},
};

// Returns the first row of kSlotTitles that holds, so the Above rows must stay in falling order of
// bound: with a lower bound first, a high score would stop there. The result points into the
// static table and is not to be freed.
const SlotTitle* slotTitleFor(qint16 score) {
    for (const SlotTitle& t : kSlotTitles) {
        // Above is strict: 61 earns the first title, while 60 falls through to the row for 50. A
        // score of 1 fails the last Above row and is caught by the Equal row for 1.
        const bool holds = t.test == T::Above ? score > t.bound : score == t.bound;
        if (holds)
            return &t;
    }
    // Only a negative score gets here, since the Above rows and the two Equal rows cover
    // everything from 0 up.
    return nullptr;
}

// The "0" in Label3 and the empty Label5 are placeholders that load() fills with the score and its
// title.
const ScreenDesign SurotoResult::kDesign{
    .name = "surotoseiseki",
    .caption = "Form1",
    .width = 4965,
    .height = 3345,
    .controls =
        {
            {.name = "Label1",
             .kind = Kind::Label,
             .caption = "★スロット成績★",
             .rect = {720, 240, 3015, 375},
             .font = {kGothic, 20.25},
             .fore = 0x00FF00FF,
             .align = Align::Center},
            {.name = "Label2",
             .kind = Kind::Label,
             .caption = "スコア",
             .rect = {1440, 1320, 735, 255},
             .font = {kGothic, 12}},
            {.name = "Label3",
             .kind = Kind::Label,
             .caption = "0",
             .rect = {2520, 1200, 735, 375},
             .font = {kGothic, 21.75},
             .align = Align::Right},
            {.name = "Label4",
             .kind = Kind::Label,
             .caption = "称号",
             .rect = {120, 2160, 735, 255},
             .font = {kGothic, 12},
             .align = Align::Center},
            {.name = "Label5",
             .kind = Kind::Label,
             .caption = "",
             .rect = {840, 2040, 4215, 375},
             .font = {kGothic, 18},
             .align = Align::Center},
            {.name = "Command1",
             .kind = Kind::Button,
             .caption = "リトライ",
             .rect = {240, 2760, 975, 375}},
            {.name = "Command2",
             .kind = Kind::Button,
             .caption = "ランク登録",
             .rect = {1800, 2760, 975, 375}},
            // The caption ends with a space.
            {.name = "Command3",
             .kind = Kind::Button,
             .caption = "戻る ",
             .rect = {3360, 2760, 975, 375}},
        },
};

// The game's endGame() stores the score before it switches to this screen. Going back to
// "surotomain" runs that screen's own load(), which zeroes the shared score, so a result has to be
// registered before a retry.
SurotoResult::SurotoResult(Runtime& runtime, ranking::SharedVariables& shared)
    : Screen(runtime, kDesign), shared_(shared) {
    onClick("Command1", [this] { switchTo("surotomain"); });
    onClick("Command2", [this] { registerResult(); });
    onClick("Command3", [this] { switchTo("suroto"); });
}

// Shows the shared score and its title. With no matching title, Label5 is left as it is, and a
// title without a colour leaves the label's text colour alone.
void SurotoResult::load() {
    c("Label3").setNumber(shared_.score);
    if (const SlotTitle* t = slotTitleFor(shared_.score)) {
        c("Label5").setCaption(QString::fromUtf8(t->title));
        if (t->colour)
            c("Label5").setForeColour(*t->colour);
    }
}

void SurotoResult::registerResult() {
    shared_.newna = input(QStringLiteral("名前を入力してください"));
    // The points are read back from the label that load() filled, not from the shared score, so
    // what is registered is the number on screen.
    shared_.newpnt = c("Label3").integer();
    shared_.newkomen = input(QStringLiteral("一言コメントをどうぞ！"));
    // The switch comes last, after name, points and comment are all in the shared variables for
    // the next screen.
    switchTo("surotorank");
}

} // namespace suroto
