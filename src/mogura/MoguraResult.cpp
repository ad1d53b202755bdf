// SPDX-License-Identifier: GPL-3.0-or-later
#include "mogura/MoguraResult.h"

#include "mogura/MoguraPictures.h"

#include <limits>

namespace mogura {

using namespace forms;

namespace {

constexpr const char* kBrush = "HG正楷書体-PRO";

// Sets no text colour, which leaves load() free to give Label4 the colour of the rating.
ControlDesign label(const char* name, const char* caption, Rect rect, double points, Align align) {
    return {.name = name,
            .kind = Kind::Label,
            .caption = caption,
            .rect = rect,
            .font = {kBrush, points},
            .back = kEarth,
            .align = align};
}

ControlDesign button(const char* name, const char* caption, Rect rect) {
    return {
        .name = name, .kind = Kind::Button, .caption = caption, .rect = rect, .font = {kBrush, 18}};
}

} // namespace

// The rows must stay in falling order of their lowest score, because ratingFor() stops at the
// first that fits. A total of 120 misses 150 and 130 and takes 110, 人間. The last row starts at the
// lowest qint16, so it catches everything under 10.
const Rating kRatings[10] = {
    {150, "超人", 0x000000C0},      {130, "ムドー", 0x00C00000},
    {110, "人間", 0x00C000C0},      {100, "サル", 0x00008000},
    {80, "ｹﾞｽ", std::nullopt},      {60, "ダミッジ", std::nullopt},
    {40, "植物人間", std::nullopt}, {20, "リップス", std::nullopt},
    {10, "廃人", std::nullopt},     {std::numeric_limits<qint16>::min(), "ゾロメ", std::nullopt},
};

// Returns a reference into the static table, so the caller may keep it without copying.
const Rating& ratingFor(qint16 score) {
    for (const Rating& rating : kRatings)
        if (score >= rating.atLeast)
            return rating;
    return kRatings[9]; // not reached: the last row holds for every total
}

// Label5 and Label4 are designed empty; load() fills in the total and its rating.
const ScreenDesign MoguraResult::kDesign{
    .name = "mogurahyouka",
    .caption = "Form1",
    .width = 4680,
    .height = 4005,
    .back = kEarth,
    // No font of its own: every control names its font and size.
    .controls =
        {
            label("Label1", "土竜殺し結果", {480, 360, 3255, 495}, 26.25, Align::Center),
            label("Label2", "得点", {960, 1200, 975, 495}, 18, Align::Right),
            label("Label5", "", {2040, 1200, 855, 495}, 18, Align::Right),
            label("Label3", "評価", {840, 2400, 1095, 495}, 18, Align::Right),
            label("Label4", "", {2040, 2400, 2535, 615}, 18, Align::Center),
            // In the order the focus moves between them: 戻, 番付登録, やり直す.
            button("Command1", "戻", {3720, 3480, 735, 375}),
            button("Command2", "番付登録", {1800, 3480, 1695, 375}),
            button("Command3", "やり直す", {120, 3480, 1575, 375}),
        },
};

MoguraResult::MoguraResult(Runtime& runtime, ranking::SharedVariables& shared)
    : Screen(runtime, kDesign), shared_(shared) {
    onClick("Command3", [this] { switchTo("moguramain"); });
    onClick("Command2", [this] { registerResult(); });
    onClick("Command1", [this] { switchTo("mogura"); });
}

// Relies on the field having stored the score before it switched here.
void MoguraResult::load() {
    c("Label5").setNumber(shared_.score);
    const Rating& rating = ratingFor(shared_.score);
    c("Label4").setCaption(QString::fromUtf8(rating.word));
    if (rating.colour)
        c("Label4").setForeColour(*rating.colour);
}

// Asks for the name, then the comment, and takes the points from Label5, where load() put them.
// All three values are in the shared variables before the switch, so the ranking screen can pick
// up the complete entry.
void MoguraResult::registerResult() {
    shared_.newna = input(QStringLiteral("名前を入力してください"));
    shared_.newpnt = c("Label5").integer();
    shared_.newkomen = input(QStringLiteral("一言コメントをどうぞ！"));
    switchTo("mogurarank");
}

} // namespace mogura
