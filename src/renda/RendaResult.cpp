// SPDX-License-Identifier: GPL-3.0-or-later
#include "renda/RendaResult.h"

namespace renda {

using namespace forms;

namespace {
// Shows the outcome of one tapping round and offers three ways on from it. load() disables the
// buttons and fills the count and title labels from the shared score, and the first tick of Timer1
// enables the buttons. The title comes from titleBandFor(), a search through kTitleBands.
// Registering asks for a name, puts it with the count and title into the shared variables and then
// switches to `renrank`.
constexpr Colour kTeal = 0x00808000;
constexpr Colour kBlack = 0x00000000;
constexpr Colour kDarkRed = 0x000000C0;
constexpr const char* kGothic = "ＭＳ Ｐゴシック";

// load() disables and enableButtons() enables exactly this list, so a button that has to wait for
// the timer needs its control name from kDesign here.
const char* const kButtons[] = {"Command1", "Command2", "Command3"};
} // namespace

// The Above bounds have to fall from row to row, or a low bound would catch the high scores first.
// A score of 120 fails 250, 200 and 150 and stops at 99. The Below row catches 0 to 9 and negative
// numbers.
const TitleBand kTitleBands[9] = {
    {TitleBand::Test::Above, 250, "神さま", kDarkRed},
    {TitleBand::Test::Above, 200, "大天使ミカエル様", 0x00C00000},
    {TitleBand::Test::Above, 150, "プロフェッショナル", 0x00C000C0},
    {TitleBand::Test::Above, 99, "アウストラロピテクス", 0x00C0FFC0},
    {TitleBand::Test::Above, 79, "人間", std::nullopt},
    {TitleBand::Test::Above, 59, "凡人", std::nullopt},
    {TitleBand::Test::Above, 39, "ゲス", std::nullopt},
    {TitleBand::Test::Above, 19, "ミジンコ", std::nullopt},
    {TitleBand::Test::Below, 10, "ヌンヌ", std::nullopt},
};

// The pointer leads into the static table, so the caller must not free it.
const TitleBand* titleBandFor(qint16 score) {
    for (const TitleBand& band : kTitleBands) {
        // Both comparisons exclude the bound: 250 misses the first row and takes the second, and
        // 10 misses the last.
        const bool holds =
            band.test == TitleBand::Test::Above ? score > band.bound : score < band.bound;
        if (holds)
            return &band;
    }
    return nullptr;
}

const ScreenDesign RendaResult::kDesign{
    .name = "rendahyouka",
    .caption = "Form1",
    .width = 5040,
    .height = 3375,
    .back = kTeal,
    .fore = kBlack,
    .controls =
        {
            {.name = "Label1",
             .kind = Kind::Label,
             .caption = "連打結果",
             .rect = {1080, 120, 2415, 615},
             .font = {"HG正楷書体-PRO", 27.75},
             .fore = kDarkRed,
             .back = kTeal,
             .align = Align::Center},
            {.name = "Label2",
             .kind = Kind::Label,
             .caption = "只今の連打回数",
             .rect = {120, 1320, 1935, 255},
             .font = {kGothic, 12},
             .back = kTeal},
            {.name = "Label3",
             .kind = Kind::Label,
             .caption = "",
             .rect = {2160, 1200, 735, 375},
             .font = {kGothic, 18},
             .back = kTeal,
             .align = Align::Right},
            {.name = "Label4",
             .kind = Kind::Label,
             .caption = "回",
             .rect = {3000, 1320, 375, 255},
             .font = {kGothic, 11.25},
             .back = kTeal},
            {.name = "Label5",
             .kind = Kind::Label,
             .caption = "ランク",
             .rect = {120, 2160, 1695, 255},
             .font = {kGothic, 14.25},
             .back = kTeal,
             .align = Align::Center},
            {.name = "Label6",
             .kind = Kind::Label,
             .caption = "",
             .rect = {1920, 2040, 3135, 375},
             .font = {kGothic, 18},
             .back = kTeal},
            {.name = "Command1",
             .kind = Kind::Button,
             .caption = "ゲーム終了",
             .rect = {360, 2880, 975, 375},
             .font = {kGothic, 8.25}},
            {.name = "Command2",
             .kind = Kind::Button,
             .caption = "戻る",
             .rect = {1680, 2880, 975, 375}},
            {.name = "Command3",
             .kind = Kind::Button,
             .caption = "ランキング登録",
             .rect = {3000, 2880, 1215, 375},
             .font = {kGothic, 8.25}},
            {.name = "Timer1", .kind = Kind::Timer, .interval = 1000},
        },
};

// The shared variables are held by reference and have to outlive the screen. Handlers are bound by
// control name, so a rename in kDesign has to be repeated here.
RendaResult::RendaResult(Runtime& runtime, ranking::SharedVariables& shared)
    : Screen(runtime, kDesign), shared_(shared) {
    onTick("Timer1", [this] { enableButtons(); });
    onClick("Command1", [this] { endSystem(); });
    onClick("Command2", [this] { switchTo("renda"); });
    onClick("Command3", [this] { registerResult(); });
}

void RendaResult::load() {
    for (const char* button : kButtons)
        c(button).setEnabled(false);
    c("Label3").setNumber(shared_.score);
    // With no band, as for a score of 15, the title label is left untouched.
    if (const TitleBand* band = titleBandFor(shared_.score)) {
        c("Label6").setCaption(QString::fromUtf8(band->title));
        if (band->colour)
            c("Label6").setForeColour(*band->colour);
    }
}

void RendaResult::enableButtons() {
    for (const char* button : kButtons)
        c(button).setEnabled(true);
    // Stopping the timer makes this a single event instead of one repeated at each interval.
    timer("Timer1").setEnabled(false);
}

void RendaResult::registerResult() {
    const QString name = input(QStringLiteral("名前を入力してください"));
    shared_.newna = name;
    // Count and title are read back from the labels load() filled, so the entry matches what the
    // player sees.
    shared_.newpnt = c("Label3").integer();
    shared_.newkomen = c("Label6").caption();
    // The switch comes last, so that all three values are in place before another screen takes
    // over.
    switchTo("renrank");
}

} // namespace renda
