// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/HiddenPages.h"

namespace shell {

using namespace forms;

namespace {
// Two picture pages reached by screen name, with no state of their own. `kakusi` shows a picture
// scaled into its frame and uses two of its labels as links, one to the main menu and one to
// `kakusi2`. `kakusi2` has a picture as its background and a single button, which leads to the
// main menu and not back to `kakusi`.
constexpr Colour kBlack = 0x00000000;
constexpr Colour kWhite = 0x00FFFFFF;
// Used for Label4 alone, which sets the clickable word apart from the white text beside it.
constexpr Colour kLightPink = 0x00C0C0FF;
} // namespace

// Rectangles are left, top, width, height: Image1 ends at 120 + 5775 = 5895, just above the first
// label at 6000. Label3 ends at 240 + 1815 = 2055 and Label4 starts at 2040, so the two read as
// one sentence.
const ScreenDesign KakusiScreen::kDesign{
    .name = "kakusi",
    .caption = "Form1",
    .width = 6690,
    .height = 7035,
    .back = kBlack,
    .picture = "kakusi_Picture.svg",
    .controls =
        {
            {.name = "Image1",
             .kind = Kind::Picture,
             .rect = {240, 120, 6255, 5775},
             .picture = "kakusi_Image1.png",
             .stretch = true},
            {.name = "Label1",
             .kind = Kind::Label,
             .caption = "「モジヤマ」　　↑の絵は全て漢字、記号だけで作られたものです。",
             .rect = {1560, 6000, 4815, 255},
             .fore = kWhite,
             .back = kBlack},
            {.name = "Label2",
             .kind = Kind::Label,
             .caption = "戻る",
             .rect = {600, 6120, 495, 255},
             .fore = kWhite,
             .back = kBlack,
             .align = Align::Center},
            {.name = "Label5",
             .kind = Kind::Label,
             .caption = "目を細めて見るとより鮮明に見えます。",
             .rect = {1560, 6240, 3255, 255},
             .fore = kWhite,
             .back = kBlack},
            {.name = "Label3",
             .kind = Kind::Label,
             .caption = "原寸サイズのモジヤマは",
             .rect = {240, 6600, 1815, 255},
             .fore = kWhite,
             .back = kBlack},
            {.name = "Label4",
             .kind = Kind::Label,
             .caption = "こちら",
             .rect = {2040, 6600, 495, 255},
             .fore = kLightPink,
             .back = kBlack},
        },
};

// Only Label2 and Label4 get handlers; the other labels are plain text. The strings have to match
// the control names in kDesign.
KakusiScreen::KakusiScreen(Runtime& runtime) : Screen(runtime, kDesign) {
    onClick("Label2", [this] { switchTo("main"); });
    onClick("Label4", [this] { switchTo("kakusi2"); });
}

const ScreenDesign Kakusi2Screen::kDesign{
    .name = "kakusi2",
    .caption = "Form1",
    .width = 7695,
    .height = 7425,
    .picture = "kakusi2_Picture.png",
    .controls =
        {
            {.name = "Command1",
             .kind = Kind::Button,
             .caption = "戻る",
             .rect = {360, 6360, 1095, 495}},
        },
};

// The target is a screen name, so it has to match the name the main screen is registered under.
Kakusi2Screen::Kakusi2Screen(Runtime& runtime) : Screen(runtime, kDesign) {
    onClick("Command1", [this] { switchTo("main"); });
}

} // namespace shell
