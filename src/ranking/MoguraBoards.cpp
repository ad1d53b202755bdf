// SPDX-License-Identifier: GPL-3.0-or-later
// The mole corner's boards: mogurarank registers, moguratest shows.

#include "ranking/BoardDesigns.h"
#include "ranking/RankingBoard.h"

namespace ranking {

using namespace boards;

namespace {

// Serves as the back of both forms and of each label on them, so the labels blend into the board.
// A label given another back would stand out as a rectangle.
constexpr Colour kEarth = 0x00004080;
constexpr Colour kTitlePink = 0x008080FF;
// The four font helpers fix the family and leave the size to the call. They are constexpr, so
// FontSpec has to stay a type that can be built at compile time. This one sets the column
// headings, the comments in all three rows and the name in first place.
constexpr FontSpec mincho(double points) {
    return {"ＪＳ明朝", points};
}
// Sets the title and the 一位 mark: 27.75 and 21.75 points on mogurarank, 24 and 21.75 on
// moguratest.
constexpr FontSpec brush(double points) {
    return {"HG正楷書体-PRO", points};
}
// Second place's rank mark and name share this face; its score and comment do not.
constexpr FontSpec rounded(double points) {
    return {"HG丸ｺﾞｼｯｸM-PRO", points};
}
// Third place follows the same pattern, at 14.25 for the mark and 12 for the name on both boards.
constexpr FontSpec pop(double points) {
    return {"ＤＦＰPOP体", points};
}

// readRows and showRows find the cells by name and index, so na, pnt and komen need a label for
// each place from 0 to store::kPlaces - 1; labels with index -1 stand outside those arrays. The
// captions given to the cells here are overwritten in load. A Rect holds position, then size: the
// button starts at 5160 and is 495 high, so it ends at 5655, inside the form's 5805.
const forms::ScreenDesign kMogurarankDesign{
    .name = "mogurarank",
    .caption = "Form1",
    .width = 7635,
    .height = 5805,
    .back = kEarth,
    .fore = 0x00000040,
    .font = mincho(18),
    .controls =
        {
            label("Label1", -1, "土竜殺し番付！", {1320, 240, 5535, 495}, brush(27.75),
                  Align::Center, kEarth, kTitlePink),
            label("Label5", -1, "名前", {1680, 1560, 1215, 375}, mincho(14.25), Align::Center,
                  kEarth),
            label("Label6", -1, "得点", {3480, 1560, 1095, 375}, mincho(14.25), Align::Center,
                  kEarth),
            label("Label7", -1, "本人からのコメント", {5280, 1560, 2175, 255}, mincho(12),
                  Align::Left, kEarth),
            label("Label2", -1, "一位", {360, 2400, 975, 375}, brush(21.75), Align::Left, kEarth,
                  0x000000FF),
            label("Label3", -1, "二位", {480, 3360, 735, 495}, rounded(18), Align::Left, kEarth,
                  0x00FF8080),
            label("Label4", -1, "三位", {600, 4440, 855, 495}, pop(14.25), Align::Left, kEarth,
                  0x00FF00FF),
            label("na", 0, "名無しさん", {1560, 2400, 1815, 375}, mincho(15.75), Align::Center,
                  kEarth, 0x000000FF),
            label("na", 1, "名無しさん", {1560, 3480, 1815, 255}, rounded(14.25), Align::Center,
                  kEarth, 0x00FF8080),
            label("na", 2, "名無しさん", {1560, 4440, 1815, 255}, pop(12), Align::Center, kEarth,
                  0x00FF00FF),
            label("pnt", 0, "50", {3600, 2400, 855, 375}, {}, Align::Right, kEarth, 0x000000FF),
            label("pnt", 1, "40", {3600, 3360, 855, 375}, {}, Align::Right, kEarth, 0x00FF8080),
            label("pnt", 2, "30", {3600, 4320, 855, 375}, {}, Align::Right, kEarth, 0x00FF00FF),
            label("komen", 0, "一位だ(ﾟДﾟ)ゴルァ", {4800, 2280, 2775, 495}, mincho(15.75),
                  Align::Left, kEarth, 0x000000FF),
            label("komen", 1, "二位ですが何か？", {4800, 3360, 2775, 375}, mincho(14.25),
                  Align::Left, kEarth, 0x00FF8080),
            label("komen", 2, "(´・ω・`)ｼｮﾎﾞｰﾝ", {4800, 4320, 2775, 375}, mincho(12), Align::Left,
                  kEarth, 0x00FF00FF),
            button("タイトルへ戻る", {2760, 5160, 2175, 495}, mincho(14.25)),
        },
};

// The cells start blank and are filled in load, from empty Places when the read fails. Their names
// and indices must match mogurarank's, because the same base class fills both. No form font is set
// here, so each pnt label asks for mincho(18) itself. The button ends at 3960 + 495 = 4455 of
// 4470, so a further row needs a taller form.
const forms::ScreenDesign kMoguratestDesign{
    .name = "moguratest",
    .caption = "Form1",
    .width = 7185,
    .height = 4470,
    .back = kEarth,
    .controls =
        {
            label("Label1", -1, "土竜殺し番付！", {1560, 360, 3495, 495}, brush(24), Align::Center,
                  kEarth, kTitlePink),
            label("Label5", -1, "名前", {1560, 1080, 1095, 375}, mincho(14.25), Align::Center,
                  kEarth),
            label("Label6", -1, "得点", {3000, 1080, 855, 375}, mincho(14.25), Align::Center,
                  kEarth),
            label("Label7", -1, "一言コメント", {4440, 1080, 1815, 375}, mincho(14.25),
                  Align::Center, kEarth),
            label("Label2", -1, "一位", {120, 1680, 975, 375}, brush(21.75), Align::Right, kEarth,
                  0x000000C0),
            label("Label3", -1, "二位", {240, 2520, 855, 375}, rounded(18), Align::Right, kEarth,
                  0x00FF8080),
            label("Label4", -1, "三位", {480, 3240, 615, 375}, pop(14.25), Align::Right, kEarth,
                  0x00FF00FF),
            label("na", 0, "", {1320, 1680, 1335, 375}, mincho(15.75), Align::Left, kEarth,
                  0x000000C0),
            label("na", 1, "", {1320, 2520, 1335, 375}, rounded(14.25), Align::Left, kEarth,
                  0x00FF8080),
            label("na", 2, "", {1320, 3240, 1335, 375}, pop(12), Align::Left, kEarth, 0x00FF00FF),
            label("pnt", 0, "", {3120, 1560, 615, 495}, mincho(18), Align::Right, kEarth,
                  0x000000C0),
            label("pnt", 1, "", {3120, 2400, 615, 495}, mincho(18), Align::Right, kEarth,
                  0x00FF8080),
            label("pnt", 2, "", {3120, 3240, 615, 375}, mincho(18), Align::Right, kEarth,
                  0x00FF00FF),
            label("komen", 0, "", {4200, 1680, 2055, 375}, mincho(15.75), Align::Left, kEarth,
                  0x000000C0),
            label("komen", 1, "", {4200, 2520, 2055, 375}, mincho(14.25), Align::Left, kEarth,
                  0x00FF8080),
            label("komen", 2, "", {4200, 3360, 2055, 375}, mincho(12), Align::Left, kEarth,
                  0x00FF00FF),
            button("タイトルへ戻る", {2520, 3960, 2055, 495}, mincho(14.25)),
        },
};

} // namespace

// A const at namespace scope is private to its file unless declared extern, so the declaration in
// RankingBoard.h is what lets other files link to these two. BoardSetup holds a reference to the
// design, not a copy, which works because the design lives as long as the program.
const BoardSetup kMogurarank{kMogurarankDesign, store::Corner::Mole, "mogura"};
// Names the same corner as kMogurarank, so it shows the rows that board writes. Nothing in the
// setup says whether a board registers or only shows; that follows from the class built with it.
const BoardSetup kMoguratest{kMoguratestDesign, store::Corner::Mole, "mogura"};

} // namespace ranking
