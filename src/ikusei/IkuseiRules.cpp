// SPDX-License-Identifier: GPL-3.0-or-later
#include "ikusei/IkuseiRules.h"

#include <string>

namespace ikusei {

using namespace forms;

namespace {

// Shows a fixed text of rules in a disabled text box, with one button back to the title. The text
// is put together once, on the first call of rulesText(), which happens while kDesign is being
// initialized.
constexpr Colour kPink = 0x00FFC0FF;
constexpr Colour kMint = 0x00C0FFC0;
constexpr const char* kIdeo = "\u3000"; // the ideographic space

std::string buildRules() {
    std::string heading;
    // Twelve wide spaces indent the title line.
    for (int i = 0; i < 12; ++i)
        heading += kIdeo;
    // Sentences are broken by hand to suit the box, so an edit may have to move words across
    // lines.
    const std::string lines[] = {
        heading + "ゲーム説明",
        kIdeo,
        "モンスターにトレーニングや勉強をさせて強くし",
        "ていきましょう。",
        kIdeo,
        "でもたまには休息や、エサを与えないと死んでし",
        "まうので注意してください。",
        kIdeo,
        "このゲームには対戦機能もありますので是非全",
        "員に勝てるよう頑張ってください☆",
        " ",
        "闘技場で最強の敵を倒すとワクモコのメイン画面に隠されたページが出てきます",
    };
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace

const char* IkuseiRules::rulesText() {
    // A function-local static is built at its first use, so it is ready whenever kDesign asks for
    // it, and the returned pointer stays valid after the call.
    static const std::string text = buildRules();
    return text.c_str();
}

const ScreenDesign IkuseiRules::kDesign{
    .name = "ikuseisetu",
    .caption = "Form1",
    .width = 4680,
    .height = 3735,
    .back = kPink,
    .controls =
        {
            {.name = "Text1",
             .kind = Kind::TextBox,
             .caption = rulesText(),
             .rect = {480, 360, 3735, 2535},
             .enabled = false},
            {.name = "Command1",
             .kind = Kind::Button,
             .caption = "戻る",
             .rect = {1560, 3120, 1575, 375},
             .font = {"ＤＦPOP体", 12},
             .back = kMint,
             .graphical = true},
        },
};

IkuseiRules::IkuseiRules(Runtime& runtime) : Screen(runtime, kDesign) {
    onClick("Command1", [this] { switchTo("ikusei"); });
}

} // namespace ikusei
