// SPDX-License-Identifier: GPL-3.0-or-later
#include "renda/RendaRules.h"

#include <string>

namespace renda {

using namespace forms;

namespace {

// Shows the rules of the tapping game in a disabled text box with one button back to the menu.
// buildRules() puts the text together from small padding helpers, rulesText() keeps the result,
// and kDesign takes it as the box's caption. The titles are written out here and not read from
// kTitleBands, so a change to that table does not reach this text.
constexpr Colour kTeal = 0x00808000;
constexpr Colour kPaleBlue = 0x00FFC0C0;

// U+3000, the ideographic space, and its repetitions.
constexpr const char* kIdeo = "\u3000";

// U+3000 takes three bytes in UTF-8, so it is appended as a string; the fill constructor used in
// spaces() repeats a single char only.
std::string ideo(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += kIdeo;
    return s;
}

std::string spaces(int n) {
    // n must not be negative: the cast would turn it into a huge size and the constructor would
    // throw.
    return std::string(std::size_t(n), ' ');
}

// One band of the table: the count in full-width digits, then an ideographic
// space before the bracketed title.
std::string band(const char* count, const char* title) {
    // Starting from a std::string makes each + a concatenation; two bare char pointers cannot be
    // added.
    return std::string(count) + kIdeo + "「" + title + "」";
}

std::string buildRules() {
    const std::string lines[] = {
        ideo(15) + "連打ゲーム",
        ideo(1),
        "単純に連打回数を競うゲームです。",
        "叩いた回数でランク付きます。ランクの種類は次の通りです。",
        "\t",
        "\t" + band("２５０回以上", "？？？"),
        "\t" + band("２００回以上", "？？？"),
        "\t" + band("１５０回以上", "？？？"),
        "\t" + band("１００回以上", "アウストラロピテクス"),
        "\t" + ideo(1) + band("８０回以上", "人間"),
        "\t" + ideo(1) + band("６０回以上", "凡人"),
        "\t" + ideo(1) + band("４０回以上", "ゲス"),
        "\t" + ideo(1) + band("２０回以上", "ミジンコ") + spaces(11) + ideo(13),
        ideo(5) + spaces(6) + band("１０回以上", "ぞうりむし"),
        ideo(1) + "\t" + ideo(1) + band("１０回以下", "ヌンヌ"),
        ideo(24) + "・・・みたいな感じです。",
        "ランキング機能もあるので頑張って高得点を目指してください。",
    };
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace

// The local static is built on the first call, so it is ready when kDesign's initialiser asks for
// it during start-up, and the returned pointer stays valid until the program's statics are
// destroyed.
const char* RendaRules::rulesText() {
    static const std::string text = buildRules();
    return text.c_str();
}

const ScreenDesign RendaRules::kDesign{
    .name = "rensetu",
    .caption = "Form1",
    .width = 6450,
    .height = 3600,
    .back = kTeal,
    .controls =
        {
            {.name = "Text1",
             .kind = Kind::TextBox,
             .caption = rulesText(),
             .rect = {120, 240, 5055, 3255},
             .back = kPaleBlue,
             .enabled = false},
            {.name = "Command1",
             .kind = Kind::Button,
             .caption = "戻る",
             .rect = {5280, 3000, 1095, 495}},
        },
};

RendaRules::RendaRules(Runtime& runtime) : Screen(runtime, kDesign) {
    onClick("Command1", [this] { switchTo("renda"); });
}

} // namespace renda
