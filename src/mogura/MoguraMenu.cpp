// SPDX-License-Identifier: GPL-3.0-or-later
#include "mogura/MoguraMenu.h"

#include "mogura/MoguraPictures.h"

namespace mogura {

using namespace forms;

namespace {
constexpr const char* kBrush = "HG正楷書体-PRO";

// Holds what the four buttons have in common, the typeface and the colour behind them; the point
// size stays with the call, as the captions use 18, 14.25 and 15.75.
ControlDesign menuButton(const char* name, const char* caption, Rect rect, double points) {
    return {.name = name,
            .kind = Kind::Button,
            .caption = caption,
            .rect = rect,
            .font = {kBrush, points},
            .back = kButtonShadow,
            .graphical = true};
}

// Both pictures share top and size, so only the left edge is passed. The first spans 120 to 1500
// and overlaps the title, which starts at 1440, by 60; the second starts at 5880, 375 before the
// title's end at 6255. File and name come from the store, so the menu follows a change made there.
ControlDesign trio(const char* name, int left) {
    return {.name = name,
            .kind = Kind::Picture,
            .rect = {left, 240, 1380, 1020},
            .picture = kStore[kTrio].file,
            .pictureName = kStore[kTrio].name};
}
} // namespace

const ScreenDesign MoguraMenu::kDesign{
    .name = "mogura",
    .caption = "Form2",
    .width = 7635,
    .height = 4110,
    .back = kEarth,
    .controls =
        {
            {.name = "Label1",
             .kind = Kind::Label,
             .caption = "土龍殺し！",
             .rect = {1440, 240, 4815, 975},
             .font = {kBrush, 48},
             .fore = 0x00000040,
             .back = kEarth,
             .align = Align::Center},
            // After the title, so that where they overlap its edges the
            // moles stand in front.
            trio("Image1", 120),
            trio("Image2", 5880),
            // In the order the focus moves between them.
            menuButton("Command1", "始める", {1560, 2160, 1455, 495}, 18),
            menuButton("Command2", "成績一覧", {4440, 2160, 1455, 495}, 14.25),
            menuButton("Command3", "規約", {1560, 3120, 1455, 495}, 18),
            menuButton("Command4", "戻る", {4440, 3120, 1455, 495}, 15.75),
        },
};

// Nothing is passed along with a switch. The field, the result and the rules come back here under
// the name "mogura", so that name has to stay the same in all of them.
MoguraMenu::MoguraMenu(Runtime& runtime) : Screen(runtime, kDesign) {
    onClick("Command1", [this] { switchTo("moguramain"); });
    onClick("Command2", [this] { switchTo("moguratest"); });
    onClick("Command3", [this] { switchTo("mogusetu"); });
    onClick("Command4", [this] { switchTo("main"); });
}

} // namespace mogura
