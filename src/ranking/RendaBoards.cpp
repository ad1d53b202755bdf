// SPDX-License-Identifier: GPL-3.0-or-later
// The rapid-tap corner's boards: renrank registers, rentest shows.

#include "ranking/BoardDesigns.h"
#include "ranking/RankingBoard.h"

namespace ranking {

using namespace boards;

namespace {

// Holds the layouts of the two rapid-tap boards as constant data and ties each to the Renda corner
// of the workbook. Both layouts have three label groups, na, pnt and komen, whose indexes 0 to 2
// stand for places 1 to 3; a label that stands alone has index -1. Colours are written with blue
// in the highest used byte and red in the lowest, so 0x00808000 is teal, 0x000040C0 a dark orange
// and 0x00FF0000 blue.
constexpr Colour kTeal = 0x00808000;
// The letters M, S and P are full-width characters and part of the font's name; ordinary letters
// would make a different string.
constexpr const char* kGothic = "ＭＳ Ｐゴシック";
constexpr FontSpec gothic(double points) {
    return {kGothic, points};
}

// Heights are set label by label, not from one row step. For place 1 the rank and name have 1920,
// the score 1800 and the comment 1680, while for place 3 all four have 3600. Moving a row
// therefore means changing each of its four labels. The designated members must stay in the order
// in which ScreenDesign declares them.
const forms::ScreenDesign kRenrankDesign{
    .name = "renrank",
    .caption = "Form1",
    .width = 7665,
    .height = 4875,
    .back = kTeal,
    .controls =
        {
            label("Label1", -1, "★連打ランキング★", {2160, 360, 3495, 495}, gothic(20.25),
                  Align::Center, kTeal, 0x000040C0),
            label("Label2", -1, "name", {1200, 1200, 1575, 255}, gothic(14.25), Align::Center,
                  kTeal),
            label("Label3", -1, "連打回数", {3120, 1200, 1455, 255}, gothic(12), Align::Center,
                  kTeal),
            label("Label4", -1, "評価", {5400, 1200, 1575, 255}, gothic(12), Align::Center, kTeal),
            label("ren", 0, "１位", {240, 1920, 855, 375}, gothic(14.25), Align::Center, kTeal),
            label("ren", 1, "２位", {240, 2760, 855, 375}, gothic(14.25), Align::Center, kTeal),
            label("ren", 2, "３位", {240, 3600, 855, 375}, gothic(14.25), Align::Center, kTeal),
            label("na", 0, "名無しさん", {1320, 1920, 1575, 375}, gothic(14.25), Align::Center,
                  kTeal),
            label("na", 1, "名無しさん", {1320, 2760, 1575, 375}, gothic(14.25), Align::Center,
                  kTeal),
            label("na", 2, "名無しさん", {1320, 3600, 1575, 375}, gothic(14.25), Align::Center,
                  kTeal),
            label("pnt", 0, "100", {3600, 1800, 735, 375}, gothic(14.25), Align::Right, kTeal),
            label("pnt", 1, "70", {3600, 2640, 735, 375}, gothic(14.25), Align::Right, kTeal),
            label("pnt", 2, "50", {3600, 3600, 735, 375}, gothic(14.25), Align::Right, kTeal),
            label("komen", 0, "アウストラロピテクス", {4800, 1680, 2775, 375}, gothic(15.75),
                  Align::Center, kTeal),
            label("komen", 1, "凡人", {4800, 2640, 2775, 375}, gothic(15.75), Align::Center, kTeal),
            label("komen", 2, "ゲス", {4800, 3600, 2895, 375}, gothic(15.75), Align::Center, kTeal),
            button("戻る", {3480, 4200, 1215, 495}, gothic(11.25)),
        },
};

// Apart from the title Label1, only na, pnt and komen mean the same on both boards. The rank
// labels are the group Label2 here but ren on renrank, and Label3 heads the names here but the tap
// counts there. Code that serves both boards can therefore not find the other labels by a common
// name.
const forms::ScreenDesign kRentestDesign{
    .name = "rentest",
    .caption = "Form1",
    .width = 6675,
    .height = 5100,
    .back = kTeal,
    .controls =
        {
            label("Label1", -1, "連打ランキング", {1560, 360, 3735, 495}, gothic(18), Align::Center,
                  kTeal, 0x00FF0000),
            label("Label3", -1, "name", {1200, 1200, 975, 255}, gothic(12), Align::Left, kTeal),
            label("Label4", -1, "連打回数", {2760, 1200, 1095, 255}, gothic(12), Align::Center,
                  kTeal),
            label("Label5", -1, "評価", {4680, 1200, 735, 255}, gothic(12), Align::Center, kTeal),
            label("Label2", 0, "１位", {120, 1920, 615, 375}, gothic(14.25), Align::Left, kTeal),
            label("Label2", 1, "２位", {120, 2760, 615, 375}, gothic(14.25), Align::Left, kTeal),
            label("Label2", 2, "３位", {120, 3600, 615, 375}, gothic(14.25), Align::Left, kTeal),
            label("na", 0, "名無しさん", {960, 1920, 1455, 375}, gothic(14.25), Align::Left, kTeal),
            label("na", 1, "名無しさん", {960, 2760, 1455, 375}, gothic(14.25), Align::Left, kTeal),
            label("na", 2, "名無しさん", {960, 3600, 1455, 375}, gothic(14.25), Align::Left, kTeal),
            label("pnt", 0, "100", {3240, 1800, 495, 375}, gothic(14.25), Align::Right, kTeal),
            label("pnt", 1, "70", {3240, 2760, 495, 375}, gothic(14.25), Align::Right, kTeal),
            label("pnt", 2, "50", {3240, 3600, 495, 375}, gothic(14.25), Align::Right, kTeal),
            label("komen", 0, "アウストラロピテクス", {4200, 1800, 2295, 255}, gothic(12),
                  Align::Center, kTeal),
            label("komen", 1, "凡人", {4320, 2760, 2175, 255}, gothic(12), Align::Center, kTeal),
            label("komen", 2, "ゲス", {4320, 3600, 2295, 255}, gothic(12), Align::Center, kTeal),
            button("戻る", {2640, 4440, 1335, 495}, gothic(18)),
        },
};

} // namespace

// These must stay below the designs: objects in one file are initialised in the order of their
// definitions, and these are built from the designs. Both name Corner::Renda, so the two boards
// refer to the same rankings. The last value is also the name of the rapid-tap menu screen.
const BoardSetup kRenrank{kRenrankDesign, store::Corner::Renda, "renda"};
const BoardSetup kRentest{kRentestDesign, store::Corner::Renda, "renda"};

} // namespace ranking
