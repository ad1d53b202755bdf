// SPDX-License-Identifier: GPL-3.0-or-later
#include "renda/RendaMenu.h"

namespace renda {

using namespace forms;

namespace {
// Shows the rapid-tap corner's menu, where each of four buttons leads to another screen and a
// timer makes the title blink. The blink phase is the only state the class adds, and load() sets
// it back to the start. Nothing here reads or changes scores or the workbook.
constexpr Colour kTeal = 0x00808000;
constexpr Colour kRed = 0x000000FF;
constexpr const char* kGothic = "ＭＳ Ｐゴシック";
} // namespace

// Timer1 is not switched on or off anywhere in this class, so whether it runs depends on the
// default for timers that give only an interval.
const ScreenDesign RendaMenu::kDesign{
    .name = "renda",
    .caption = "Form2",
    .width = 5880,
    .height = 3360,
    .back = kTeal,
    .controls =
        {
            // A full-width exclamation mark, then an ordinary one.
            {.name = "Label1",
             .kind = Kind::Label,
             .caption = "連打！!",
             .rect = {1440, 360, 3015, 615},
             .font = {"HG正楷書体-PRO", 36},
             .fore = kRed,
             .back = kTeal,
             .align = Align::Center},
            {.name = "Command1",
             .kind = Kind::Button,
             .caption = "開始",
             .rect = {1440, 1680, 1095, 375},
             .font = {kGothic, 14.25}},
            {.name = "Command2",
             .kind = Kind::Button,
             .caption = "ﾗﾝｷﾝｸﾞ表示",
             .rect = {3360, 1680, 1095, 375}},
            {.name = "Command3",
             .kind = Kind::Button,
             .caption = "ルール説明",
             .rect = {1440, 2520, 1095, 375}},
            {.name = "Command4",
             .kind = Kind::Button,
             .caption = "戻る",
             .rect = {3360, 2520, 1095, 375},
             .font = {kGothic, 14.25}},
            {.name = "Timer1", .kind = Kind::Timer, .interval = 50},
        },
};

// The strings are the name members of other designs, such as "rendamain" for the tap game and
// "rentest" for the view-only board, so renaming a screen means changing them here too.
RendaMenu::RendaMenu(Runtime& runtime) : Screen(runtime, kDesign) {
    onTick("Timer1", [this] { blinkTitle(); });
    onClick("Command1", [this] { switchTo("rendamain"); });
    onClick("Command2", [this] { switchTo("rentest"); });
    onClick("Command3", [this] { switchTo("rensetu"); });
    onClick("Command4", [this] { switchTo("main"); });
}

void RendaMenu::load() {
    hyouji = 0;
}

// The title is visible in the design and hyouji starts at 0, so the first tick hides it and the
// second shows it again, a cycle of 100 milliseconds at an interval of 50.
void RendaMenu::blinkTitle() {
    if (hyouji == 0) {
        c("Label1").setVisible(false);
        hyouji = 1;
    } else {
        c("Label1").setVisible(true);
        hyouji = 0;
    }
}

} // namespace renda
