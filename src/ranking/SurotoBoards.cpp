// SPDX-License-Identifier: GPL-3.0-or-later
// The slot corner's boards: surotorank registers, surototest shows.

#include "ranking/BoardDesigns.h"
#include "ranking/RankingBoard.h"

namespace ranking {

using namespace boards;

namespace {

// Holds the layouts of the two slot boards as constant data and ties each to the Slot corner of
// the workbook. A place is shown by four labels that share an index, Label5, na, pnt and komen,
// with index 0 for place 1. The place also decides the text colour, and its font size except for
// the score. Neither design sets a background of its own, while the labels are given the button
// face colour explicitly.
constexpr Colour kFace = forms::kButtonFace;
// Red is the lowest byte and blue the third, so kFirst is pure red, kSecond (red FF, green 80) is
// orange and kThird (blue FF, green and red 80) is a light blue.
constexpr Colour kFirst = 0x000000FF, kSecond = 0x000080FF, kThird = 0x00FF8080;
constexpr Colour kTitle = 0x000040C0;
// Sets the family and the size only. Where a layout passes {} instead, as the column headings do,
// the label gets FontSpec's defaults and not this font.
constexpr FontSpec gothic(double points) {
    return {"ＭＳ Ｐゴシック", points};
}

// Rank, name and comment shrink with the place, 14.25, 12 and 11.25 points, while the scores stay
// at 18. The rows are roughly 840 apart, but the labels of one row differ in height: in row 1 the
// rank has 2160 and the other three 2040, and in row 3 the comment has 3960 against 3840 for the
// rest. A row has to be moved label by label.
const forms::ScreenDesign kSurotorankDesign{
    .name = "surotorank",
    .caption = "Form1",
    .width = 7545,
    .height = 5505,
    .controls =
        {
            label("Label1", -1, "★スロットランキング★", {2040, 240, 3495, 375}, gothic(18),
                  Align::Left, kFace, kTitle),
            label("Label2", -1, "名前", {1320, 1320, 1695, 255}, {}, Align::Center, kFace),
            label("Label3", -1, "スコア", {3840, 1320, 735, 255}, {}, Align::Center, kFace),
            label("Label4", -1, "コメント", {5160, 1320, 1335, 255}, {}, Align::Center, kFace),
            label("Label5", 0, "１位", {360, 2160, 735, 375}, gothic(14.25), Align::Center, kFace,
                  kFirst),
            label("Label5", 1, "２位", {240, 3000, 855, 375}, gothic(12), Align::Center, kFace,
                  kSecond),
            label("Label5", 2, "３位", {360, 3840, 615, 375}, gothic(11.25), Align::Center, kFace,
                  kThird),
            label("na", 0, "", {1440, 2040, 1575, 375}, gothic(14.25), Align::Center, kFace,
                  kFirst),
            label("na", 1, "", {1440, 3000, 1575, 375}, gothic(12), Align::Center, kFace, kSecond),
            label("na", 2, "", {1440, 3840, 1575, 375}, gothic(11.25), Align::Center, kFace,
                  kThird),
            label("pnt", 0, "11", {3960, 2040, 615, 375}, gothic(18), Align::Right, kFace, kFirst),
            label("pnt", 1, "11", {3960, 2880, 615, 375}, gothic(18), Align::Right, kFace, kSecond),
            label("pnt", 2, "11", {3960, 3840, 615, 375}, gothic(18), Align::Right, kFace, kThird),
            label("komen", 0, "コメント", {4920, 2040, 2535, 375}, gothic(14.25), Align::Left,
                  kFace, kFirst),
            label("komen", 1, "コメント", {4920, 3000, 2535, 255}, gothic(12), Align::Left, kFace,
                  kSecond),
            label("komen", 2, "コメント", {4920, 3960, 2535, 255}, gothic(11.25), Align::Left,
                  kFace, kThird),
            button("戻る", {3000, 4680, 1815, 615}, gothic(18)),
        },
};

// Uses the same control names and indexes as surotorank, so code that finds labels by name can
// treat both boards alike. The rows are closer here, with the ranks at 1920, 2640 and 3360, a step
// of 720. The starting captions differ as well: here the names hold a text and the comments are
// empty, on surotorank it is the other way round.
const forms::ScreenDesign kSurototestDesign{
    .name = "surototest",
    .caption = "Form1",
    .width = 7635,
    .height = 4710,
    .controls =
        {
            label("Label1", -1, "★スロットランキング★", {2280, 240, 3615, 495}, gothic(18),
                  Align::Left, kFace, kTitle),
            label("Label2", -1, "名前", {1200, 1200, 1455, 255}, {}, Align::Center, kFace),
            label("Label3", -1, "スコア", {3480, 1200, 1215, 255}, {}, Align::Center, kFace),
            label("Label4", -1, "コメント", {5400, 1200, 1935, 255}, {}, Align::Center, kFace),
            label("Label5", 0, "１位", {360, 1920, 495, 375}, gothic(14.25), Align::Center, kFace,
                  kFirst),
            label("Label5", 1, "２位", {360, 2640, 495, 255}, gothic(12), Align::Center, kFace,
                  kSecond),
            label("Label5", 2, "３位", {360, 3360, 495, 255}, gothic(11.25), Align::Center, kFace,
                  kThird),
            label("na", 0, "名無しさん", {1080, 1920, 1935, 375}, gothic(14.25), Align::Center,
                  kFace, kFirst),
            label("na", 1, "名無しさん", {1080, 2640, 1935, 255}, gothic(12), Align::Center, kFace,
                  kSecond),
            label("na", 2, "名無しさん", {1080, 3360, 1935, 255}, gothic(11.25), Align::Center,
                  kFace, kThird),
            label("pnt", 0, "11", {3840, 1800, 615, 375}, gothic(18), Align::Right, kFace, kFirst),
            label("pnt", 1, "11", {3840, 2520, 615, 375}, gothic(18), Align::Right, kFace, kSecond),
            label("pnt", 2, "11", {3840, 3240, 615, 375}, gothic(18), Align::Right, kFace, kThird),
            label("komen", 0, "", {4920, 1800, 2655, 375}, gothic(14.25), Align::Left, kFace,
                  kFirst),
            label("komen", 1, "", {4920, 2520, 2655, 375}, gothic(12), Align::Left, kFace, kSecond),
            label("komen", 2, "", {4920, 3360, 2655, 375}, gothic(11.25), Align::Left, kFace,
                  kThird),
            button("戻る", {3120, 4080, 1575, 495}, gothic(18)),
        },
};

} // namespace

// Both boards name Corner::Slot and so refer to the same rankings. They are built from the designs
// above and must stay below them, because initialisation within a file follows the order of
// definition.
const BoardSetup kSurotorank{kSurotorankDesign, store::Corner::Slot, "suroto"};
const BoardSetup kSurototest{kSurototestDesign, store::Corner::Slot, "suroto"};

} // namespace ranking
