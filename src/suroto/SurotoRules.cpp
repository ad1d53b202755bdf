// SPDX-License-Identifier: GPL-3.0-or-later
#include "suroto/SurotoRules.h"

namespace suroto {

using namespace forms;

// Sixteen spaces centre the heading; the second line is one ideographic space.
const char* const SurotoRules::kRulesText =
    "                ゲーム説明\r\n"
    "\u3000\r\n"
    "時間内にどれだけ絵柄を揃えてスコアが高いかを競うゲームです。\r\n";

// The text box is disabled, so the rules cannot be edited and Command1 is the only control that
// responds. Rectangles read left, top, width, height: Text1 runs from 480 to 4335, inside the
// width of 4680.
const ScreenDesign SurotoRules::kDesign{
    .name = "surotosetu",
    .caption = "Form1",
    .width = 4680,
    .height = 2520,
    .back = 0x00FFC0C0,
    .controls =
        {
            {.name = "Text1",
             .kind = Kind::TextBox,
             .caption = kRulesText,
             .rect = {480, 360, 3855, 1095},
             .enabled = false},
            {.name = "Command1",
             .kind = Kind::Button,
             .caption = "戻る",
             .rect = {1680, 1800, 1335, 495},
             .font = {"ＭＳ Ｐゴシック", 15.75}},
        },
};

SurotoRules::SurotoRules(Runtime& runtime) : Screen(runtime, kDesign) {
    // The handler is bound by name, so this string must match the button's name in kDesign.
    onClick("Command1", [this] { switchTo("suroto"); });
}

} // namespace suroto
