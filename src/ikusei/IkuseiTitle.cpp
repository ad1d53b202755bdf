// SPDX-License-Identifier: GPL-3.0-or-later
#include "ikusei/IkuseiTitle.h"

namespace ikusei {

using namespace forms;

namespace {
constexpr Colour kPink = 0x00FFC0FF;
constexpr Colour kPeach = 0x00C0E0FF;
constexpr Colour kMint = 0x00C0FFC0;
constexpr Colour kOrange = 0x000080FF;
constexpr Colour kMagenta = 0x00FF80FF;
constexpr const char* kPop = "ＤＦPOP体";
// Used twice, as the screen's own picture and in Image1, so both change together when another file
// is named here.
constexpr const char* kDrawing = "ikusei_Image1.svg";
} // namespace

// Image1 comes first because it covers the whole screen: at 6735 by 3975 it is slightly larger
// than the 6720 by 3945 design, and the labels and buttons listed after it stand in front. The two
// title labels are transparent, so the drawing shows between their letters. They are separate
// controls because each half of the title has its own colour.
const ScreenDesign IkuseiTitle::kDesign{
    .name = "ikusei",
    .caption = "Form1",
    .width = 6720,
    .height = 3945,
    .back = kPink,
    .picture = kDrawing,
    .controls =
        {
            {.name = "Image1",
             .kind = Kind::Picture,
             .rect = {0, 0, 6735, 3975},
             .picture = kDrawing,
             .pictureName = "いくせいげーむ",
             .stretch = true},
            {.name = "Label1",
             .kind = Kind::Label,
             .caption = "いくせい",
             .rect = {1440, 360, 2295, 615},
             .font = {kPop, 27.75},
             .fore = kOrange,
             .transparent = true},
            {.name = "Label2",
             .kind = Kind::Label,
             .caption = "げーむ",
             .rect = {3600, 360, 1695, 615},
             .font = {kPop, 27.75},
             .fore = kMagenta,
             .transparent = true},
            {.name = "Command1",
             .kind = Kind::Button,
             .caption = "はじめる",
             .rect = {960, 2640, 1455, 495},
             .font = {kPop, 9},
             .back = kPink,
             .graphical = true},
            {.name = "Command3",
             .kind = Kind::Button,
             .caption = "簡単説明",
             .rect = {3000, 2640, 1335, 495},
             .font = {kPop, 12},
             .back = kPeach,
             .graphical = true},
            {.name = "Command2",
             .kind = Kind::Button,
             .caption = "もどる",
             .rect = {4920, 2640, 1335, 495},
             .font = {kPop, 9},
             .back = kMint,
             .graphical = true},
        },
};

// The screen holds no state of its own; each button just switches to another screen. The strings
// are screen names of the kind that kDesign gives in its name field, so renaming a screen means
// changing them here too.
IkuseiTitle::IkuseiTitle(Runtime& runtime) : Screen(runtime, kDesign) {
    onClick("Command1", [this] { switchTo("ikusei1"); });
    onClick("Command3", [this] { switchTo("ikuseisetu"); });
    onClick("Command2", [this] { switchTo("main"); });
}

} // namespace ikusei
