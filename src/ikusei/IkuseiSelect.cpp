// SPDX-License-Identifier: GPL-3.0-or-later
#include "ikusei/IkuseiSelect.h"

namespace ikusei {

using namespace forms;

namespace {

// The first three colours serve the labels and options, the title among them, while kPeach backs
// the two buttons and the frame colours separate the opponent list from the stats.
constexpr Colour kGrey = 0x00404040;
constexpr Colour kPale = 0x00E0E0E0;
constexpr Colour kDarkRed = 0x000000C0;
constexpr Colour kPeach = 0x00C0E0FF;
constexpr Colour kListFrame = 0x0080FFFF;
constexpr Colour kStatsFrame = 0x0080C0FF;
constexpr const char* kGothic = "ＭＳ Ｐゴシック";
constexpr const char* kBrush = "HG正楷書体-PRO";
// Distance the banner moves on one Timer1 tick, in the same units as the control rectangles. From
// its designed left of -1800 the label needs 18 ticks to reach 0.
constexpr int kBannerStep = 100;

// The defaults leave the font unnamed and the text at the left, so a call names them only where it
// differs.
ControlDesign title(const char* name, const char* text, Rect rect, FontSpec font = {},
                    Align align = Align::Left) {
    return {.name = name,
            .kind = Kind::Label,
            .caption = text,
            .rect = rect,
            .font = font,
            .fore = kPale,
            .back = kGrey,
            .align = align};
}

// Every stat box is 495 by 255, so a call gives only its place. The "0" stands until load() writes
// the number.
ControlDesign value(const char* name, int left, int top) {
    return {.name = name,
            .kind = Kind::Label,
            .caption = "0",
            .rect = {left, top, 495, 255},
            .align = Align::Right,
            .border = true};
}

// The options share the left edge 480, and their tops are 480 apart, from 2280 to 3720.
ControlDesign option(const char* name, const char* text, int top, int width, Colour fore) {
    return {.name = name,
            .kind = Kind::OptionButton,
            .caption = text,
            .rect = {480, top, width, 255},
            .fore = fore,
            .back = kGrey};
}

// Here the Rect holds two end points, not a place and a size: {120, 4320, 2760, 4320} is a level
// line at 4320 from 120 to 2760.
ControlDesign line(const char* name, Rect ends, Colour colour) {
    return {.name = name, .kind = Kind::Line, .rect = ends, .fore = colour};
}

// All four share the name Image2, so choose() can fetch a picture by opponent number. Their lefts
// run 120, 1320, 2520, 3720, and the top of 7080 lies below the design's height of 6420.
ControlDesign stored(int index, const char* picture, const char* shows) {
    return storedPicture("Image2", index, {120 + index * 1200, 7080, 1095, 735}, picture, shows);
}

// Image1 is designed with the same drawing as Image2's entry 0, which agrees with sentaku's
// initial 0. The order of the stored pictures must follow that of the options, since one number
// selects both.
std::vector<ControlDesign> controls() {
    return {
        {.name = "Label1",
         .kind = Kind::Label,
         .caption = "闘技場",
         .rect = {2040, 120, 2775, 735},
         .font = {kBrush, 36},
         .fore = kDarkRed,
         .back = kGrey,
         .align = Align::Center},
        title("Label13", "対戦者を選択してください", {-1800, 1080, 3015, 255}, {kGothic, 11.25}),
        title("Label10", "対戦者リスト", {720, 1800, 1335, 255}, {}, Align::Center),
        option("Option1", "クリボーズ(初級)", 2280, 1815, 0x00C0C0C0),
        option("Option2", "あんバイキンまん(中級)", 2760, 2175, 0x0000C0C0),
        option("Option3", "ハル２２(上級)", 3240, 1815, 0x000080FF),
        option("Option4", "神様( ネ申 )", 3720, 1815, kDarkRed),
        // The list's frame, open at the top where its title stands.
        line("Line1", {120, 4320, 2760, 4320}, kListFrame),
        line("Line2", {120, 4320, 120, 1920}, kListFrame),
        line("Line3", {2760, 4320, 2760, 1920}, kListFrame),
        line("Line4", {120, 1920, 840, 1920}, kListFrame),
        line("Line5", {1920, 1920, 2760, 1920}, kListFrame),
        title("Label11", "対戦者画像", {4080, 1680, 1695, 135}, {kGothic, 8.25}, Align::Center),
        {.name = "Image1",
         .kind = Kind::Picture,
         .rect = {3360, 1920, 3135, 3495},
         .border = true,
         .picture = "ikuseitute_Image2_0.svg",
         .pictureName = "クリボーズ",
         .stretch = true},
        title("Label12", "ＭＹステータス", {1080, 4800, 1335, 135}, {kGothic, 8.25}, Align::Center),
        // The stats' frame, open at the top for its title too.
        line("Line6", {120, 6000, 3120, 6000}, kStatsFrame),
        line("Line7", {120, 6000, 120, 4920}, kStatsFrame),
        line("Line8", {3120, 6000, 3120, 4920}, kStatsFrame),
        line("Line9", {120, 4920, 1080, 4920}, kStatsFrame),
        line("Line10", {3120, 4920, 2400, 4920}, kStatsFrame),
        title("Label2", "ＨＰ", {240, 5040, 375, 255}, {kGothic, 11.25}, Align::Right),
        value("Label3", 840, 5040),
        title("Label4", "ストレス", {1440, 5040, 615, 255}, {}, Align::Right),
        value("Label5", 2160, 5040),
        title("Label6", "破壊力", {120, 5520, 615, 255}, {}, Align::Right),
        value("Label7", 840, 5520),
        title("Label8", "知性", {1440, 5520, 495, 255}, {}, Align::Right),
        value("Label9", 2160, 5520),
        {.name = "Command2",
         .kind = Kind::Button,
         .caption = "↑と対戦する",
         .rect = {3240, 5520, 1575, 495},
         .font = {kBrush, 11.25},
         .back = kPeach,
         .graphical = true},
        {.name = "Command1",
         .kind = Kind::Button,
         .caption = "闘技場を出る",
         .rect = {5040, 5520, 1575, 495},
         .font = {kBrush, 11.25},
         .back = kPeach,
         .graphical = true},
        stored(0, "ikuseitute_Image2_0.svg", "クリボーズ"),
        stored(1, "ikuseitute_Image2_1.svg", "あんバイキンマン"),
        stored(2, "ikuseitute_Image2_2.svg", "ハル２２"),
        stored(3, "ikuseitute_Image2_3.svg", "神"),
        {.name = "Timer1", .kind = Kind::Timer, .interval = 70},
    };
}

} // namespace

const ScreenDesign IkuseiSelect::kDesign{
    .name = "ikuseitute",
    .caption = "Form1",
    .width = 7005,
    .height = 6420,
    .position = Rect{2565, 840, 0, 0},
    .back = kGrey,
    .controls = controls(),
};

// OptionN hands choose() the number N - 1. The screen keeps only a reference to the shared
// variables, so they must outlive it.
IkuseiSelect::IkuseiSelect(Runtime& runtime, ranking::SharedVariables& shared)
    : Screen(runtime, kDesign), shared_(shared) {
    onClick("Option1", [this] { choose(0); });
    onClick("Option2", [this] { choose(1); });
    onClick("Option3", [this] { choose(2); });
    onClick("Option4", [this] { choose(3); });
    onClick("Command2", [this] {
        // Stored before the next screen opens, so that the choice is already in place when that
        // screen starts.
        shared_.taisen = sentaku;
        open("ikuseitougi");
    });
    onClick("Command1", [this] { close(); });
    onTick("Timer1", [this] { banner(); });
}

// The labels are not in the order of the stats: 3 is ＨＰ, 7 破壊力, 9 知性 and 5 ストレス. Resetting sentaku
// means that Command2, pressed without a choice, hands over opponent 0.
void IkuseiSelect::load() {
    c("Label3").setNumber(shared_.myhpp);
    c("Label7").setNumber(shared_.myhack);
    c("Label9").setNumber(shared_.mytisei);
    c("Label5").setNumber(shared_.mysutoresu);
    sentaku = 0;
}

// The number indexes the Image2 array, so it must be 0 to 3. The shared variables stay untouched
// until Command2 is clicked.
void IkuseiSelect::choose(int opponent) {
    c("Image1").setPicture(c("Image2", opponent).picture());
    sentaku = qint16(opponent);
}

// Moves the label right until its left edge has passed the inner width. The test is strict: with a
// width of 7000 the label would still stand at 7000 and wrap on the following tick, at 7100. It
// returns to 0, not to the designed -1800.
void IkuseiSelect::banner() {
    Control& text = c("Label13");
    text.setLeft(text.left() + kBannerStep);
    if (text.left() > scaleWidth()) {
        text.setLeft(0);
        text.setCaption(kirikae == 0 ? QStringLiteral("おいでやす")
                                     : QStringLiteral("対戦者を選択してください"));
        // Flipped only after the caption has been picked from the old value, so the two texts take
        // turns, one per wrap.
        kirikae = kirikae == 0 ? 1 : 0;
    }
}

} // namespace ikusei
