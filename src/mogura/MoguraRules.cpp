// SPDX-License-Identifier: GPL-3.0-or-later
#include "mogura/MoguraRules.h"

#include <string>

namespace mogura {

using namespace forms;

namespace {

// n ideographic spaces (U+3000).
std::string ideo(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "\u3000";
    return s;
}

// n ASCII spaces.
std::string spaces(int n) {
    return std::string(std::size_t(n), ' ');
}

std::string buildRules() {
    // The blanks are part of the text and are counted exactly; the points of
    // the two mecha kinds and the poo are in ASCII digits, the others in
    // full-width ones.
    const std::string lines[] = {
        spaces(23) + "土竜殺し規約" + ideo(3),
        "一、次々に出てくる土竜を叩きまくってください",
        ideo(6) + "ソロ土竜" + ideo(2) + "・・・４点",
        ideo(6) + "三匹の土竜・・・８点",
        ideo(1) + spaces(10) + "メカディグダ・・・10点" + ideo(1) + spaces(3),
        spaces(8) + ideo(2) + "メカダグドリオ・・・15点" + ideo(2) + spaces(1),
        ideo(6) + "？？？" + ideo(3) + "・・・" + ideo(1) + "-10点" + ideo(1),
        ideo(1) + spaces(11) + "寿司" + ideo(4) + "・・・" + ideo(1) + "残り時間＋２" + ideo(3),
        "二、土竜の事を「ディ○ダ」、「ダグ○リオ」などと言",
        "ってはいけません" + ideo(1),
        ideo(1),
        "三、ランキング一位を目指しましょう",
        ideo(1),
        "四、残り１０秒を切ると「メカダグドリオ」が出てきます",
    };
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace

const char* MoguraRules::rulesText() {
    static const std::string text = buildRules();
    return text.c_str();
}

const ScreenDesign MoguraRules::kDesign{
    .name = "mogusetu",
    .caption = "Form1",
    .width = 4680,
    .height = 3435,
    .controls =
        {
            {.name = "Text1",
             .kind = Kind::TextBox,
             .caption = rulesText(),
             .rect = {240, 120, 4095, 2655},
             .enabled = false},
            {.name = "Command1",
             .kind = Kind::Button,
             .caption = "戻る",
             .rect = {1560, 2880, 1335, 495}},
        },
};

MoguraRules::MoguraRules(Runtime& runtime) : Screen(runtime, kDesign) {
    onClick("Command1", [this] { switchTo("mogura"); });
}

} // namespace mogura
