// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/MainScreen.h"

#include "forms/Runtime.h"

namespace shell {

using namespace forms;

namespace {
// Colours hold blue, green and red from the high byte down, so 0x000080FF is red 255, green 128,
// blue 0.
constexpr Colour kOrange = 0x000080FF;
constexpr Colour kDarkRed = 0x000000C0;
constexpr Colour kWhite = 0x00FFFFFF;
constexpr const char* kPopFace = "ＤＦＰPOP体";
constexpr const char* kGothic = "ＭＳ Ｐゴシック";

// Where the figures turn round, in twips.
constexpr double kEarsStep = 100, kEarsHighest = 1900, kEarsStart = 2760;
// The face drops from 3000 to 3800 in eight ticks, and the ninth reaches 3900, past 3860, and goes
// back to 3000. The ears rise from 2760 to 1960 in eight ticks and also turn round on the ninth,
// so changing one set of limits alone puts the two out of step.
constexpr double kFaceStep = 100, kFaceLowest = 3860, kFaceStart = 3000;
constexpr double kGreetingStep = 100;
// The left end lies far enough out for the whole runner to be gone: at -2280 a label 1575 wide
// ends at -705.
constexpr double kRunStep = 100, kRunLeftEnd = -2280, kRunLeftStart = 7320;
} // namespace

// The constructor, load() and the tick methods look controls up by the names given here, as plain
// strings, so a rename has to be made there too. Timer5 starts disabled because the two runners
// take turns and the one going right is first.
const ScreenDesign MainScreen::kDesign{
    .name = "main",
    .caption = "Form1",
    .width = 7575,
    .height = 4455,
    .position = Rect{2565, 840},
    .back = kOrange,
    .fore = 0x00000000,
    .font = {kGothic, 12},
    .controls =
        {
            {.name = "Label1",
             .kind = Kind::Label,
             .caption = "ワクモコ",
             .rect = {2160, 360, 2775, 495},
             .font = {"ＤＦＰ特太ゴシック体", 21.75},
             .fore = kDarkRed,
             .back = kOrange,
             .align = Align::Center},
            {.name = "Label2",
             .kind = Kind::Label,
             .caption = "★",
             .rect = {1560, 360, 615, 495},
             .font = {kGothic, 24},
             .fore = kDarkRed,
             .back = kOrange,
             .align = Align::Center},
            {.name = "Label3",
             .kind = Kind::Label,
             .caption = "★",
             .rect = {4920, 360, 615, 495},
             .font = {kGothic, 24},
             .fore = kDarkRed,
             .back = kOrange,
             .align = Align::Center},
            {.name = "Label4",
             .kind = Kind::Label,
             .caption = "いらっしゃいませっ",
             .rect = {120, 1200, 2655, 255},
             .back = kOrange},
            {.name = "Label5",
             .kind = Kind::Label,
             .caption = "(´<_｀　)",
             .rect = {5040, 3960, 1215, 255},
             .back = kOrange},
            {.name = "Label6",
             .kind = Kind::Label,
             .caption = "",
             .rect = {1440, 3960, 1095, 255},
             .back = kOrange},
            {.name = "Label7",
             .kind = Kind::Label,
             .caption = "∧_∧",
             .rect = {6600, 2760, 855, 255},
             .font = {kGothic, 11.25},
             .back = kOrange,
             .align = Align::Center},
            {.name = "Label8",
             .kind = Kind::Label,
             .caption = "（ﾟ∀ﾟ）",
             .rect = {6600, 3000, 855, 255},
             .font = {kGothic, 11.25},
             .back = kOrange,
             .align = Align::Center},
            {.name = "Label9",
             .kind = Kind::Label,
             .caption = "～┌（；´Д）┘",
             .rect = {0, 2520, 1695, 375},
             .back = kOrange},
            {.name = "Label10",
             .kind = Kind::Label,
             .caption = "└（Д｀；）┐～",
             .rect = {6000, 2520, 1575, 375},
             .back = kOrange},
            {.name = "Command1",
             .kind = Kind::Button,
             .caption = "連打コーナーへ",
             .rect = {600, 1560, 2415, 855},
             .font = {kPopFace, 14.25},
             .back = kWhite,
             .graphical = true,
             .picture = "main_Command1.svg"},
            {.name = "Command2",
             .kind = Kind::Button,
             .caption = "モグラ叩きコーナーへ",
             .rect = {600, 3000, 2415, 735},
             .font = {kPopFace, 11.25},
             .back = kWhite,
             .graphical = true,
             .picture = "main_Command2.svg"},
            {.name = "Command3",
             .kind = Kind::Button,
             .caption = "スロットコーナーへ",
             .rect = {4080, 1560, 2415, 855},
             .font = {kPopFace, 11.25, true},
             .back = kWhite,
             .graphical = true,
             .picture = "main_Command3.svg"},
            {.name = "Command4",
             .kind = Kind::Button,
             .caption = "育成コーナーへ",
             .rect = {4080, 3000, 2415, 735},
             .font = {kPopFace, 11.25},
             .back = kWhite,
             .graphical = true,
             .picture = "main_Command4.svg"},
            {.name = "Command5",
             .kind = Kind::Button,
             .caption = "終了Σ（ﾟДﾟ；）!?",
             .rect = {2880, 3960, 1455, 495},
             .font = {kGothic, 9},
             .back = kWhite,
             .graphical = true},
            {.name = "Command6",
             .kind = Kind::Button,
             .caption = "隠しページへ",
             .rect = {2640, 2520, 1815, 375},
             .font = {"HG正楷書体-PRO", 12},
             .back = kWhite,
             .graphical = true,
             .visible = false},
            {.name = "Timer1", .kind = Kind::Timer, .interval = 500},
            {.name = "Timer2", .kind = Kind::Timer, .interval = 600},
            {.name = "Timer3", .kind = Kind::Timer, .interval = 70},
            {.name = "Timer4", .kind = Kind::Timer, .interval = 50},
            {.name = "Timer5", .kind = Kind::Timer, .enabled = false, .interval = 50},
        },
};

// Ties each timer and button of kDesign to its method. `shared` is kept by reference and has to
// outlive the screen.
MainScreen::MainScreen(Runtime& runtime, ranking::SharedVariables& shared)
    : Screen(runtime, kDesign), shared_(shared) {
    onTick("Timer1", [this] { blinkStars(); });
    onTick("Timer2", [this] { jumpFace(); });
    onTick("Timer3", [this] { moveEarsFaceAndGreeting(); });
    onTick("Timer4", [this] { runRight(); });
    onTick("Timer5", [this] { runLeft(); });
    // The strings are screen names and must match the `.name` of a design, as "ikusei" does with
    // kIkuseiPlaceholder.
    onClick("Command1", [this] { enterCorner("renda"); });
    onClick("Command2", [this] { enterCorner("mogura"); });
    onClick("Command3", [this] { enterCorner("suroto"); });
    onClick("Command4", [this] { enterCorner("ikusei"); });
    onClick("Command5", [this] { endSystem(); });
    // Calls switchTo() directly, so this button gives no beep, unlike the four corners.
    onClick("Command6", [this] { switchTo("kakusi"); });
}

// Puts the three phases back to 0, which makes the first ticks hide the stars and move the jumping
// face to the left, and the first wrap of the greeting bring the thanks.
void MainScreen::load() {
    hosi = 0;
    kao = 0;
    aisatu = 0;
    // The design leaves both runners visible; the one going left has to wait for runRight() to
    // bring it in.
    c("Label10").setVisible(false);
    // Just the value 1 unlocks the button; with another value it keeps the design's hidden state.
    if (shared_.kakusiok == 1)
        c("Command6").setVisible(true);
}

// `hosi` tells what this tick does: 0 hides the stars, anything else shows them. At an interval of
// 500 a full blink takes two ticks, 1000.
void MainScreen::blinkStars() {
    const bool show = hosi != 0;
    c("Label2").setVisible(show);
    c("Label3").setVisible(show);
    hosi = show ? 0 : 1;
}

// Makes one face seem to jump between two labels: Label5 on the right goes out as Label6 on the
// left gets its text, and the next tick reverses that.
void MainScreen::jumpFace() {
    if (kao == 0) {
        c("Label2").setVisible(false);
        c("Label5").setVisible(false);
        c("Label6").setCaption(QStringLiteral("( ´_ゝ`)"));
        kao = 1;
    } else {
        c("Label5").setVisible(true);
        // Label6 is never hidden; an empty caption, as in the design, is what makes its face
        // disappear.
        c("Label6").setCaption(QString());
        kao = 0;
    }
}

void MainScreen::moveEarsFaceAndGreeting() {
    Control& ears = c("Label7");
    ears.setTop(ears.top() - kEarsStep);
    // The limit is checked after the move and the position corrected in the same tick: 1960
    // becomes 1860, which is under 1900, so the ears end the tick at 2760.
    if (ears.top() < kEarsHighest)
        ears.setTop(kEarsStart);

    Control& face = c("Label8");
    face.setTop(face.top() + kFaceStep);
    if (face.top() > kFaceLowest)
        face.setTop(kFaceStart);

    Control& greeting = c("Label4");
    greeting.setLeft(greeting.left() + kGreetingStep);
    // Compares the left edge, so the text has left the window completely before it starts again at
    // 0 and its caption changes out of sight.
    if (greeting.left() > scaleWidth()) {
        greeting.setLeft(0);
        // 0 means the welcome is on show and the thanks come next; this matches the design's
        // caption, which is the welcome.
        if (aisatu == 0) {
            greeting.setCaption(QStringLiteral("毎度ありがとうございます"));
            aisatu = 1;
        } else {
            greeting.setCaption(QStringLiteral("いらっしゃいませっ"));
            aisatu = 0;
        }
    }
}

// First half of a relay with runLeft(): each moves its own label, and at the far side hides it,
// shows the other and swaps the timers.
void MainScreen::runRight() {
    Control& runner = c("Label9");
    runner.setLeft(runner.left() + kRunStep);
    if (runner.left() > scaleWidth()) {
        // Parked at the start while hidden, so that the next run to the right begins at the left
        // edge.
        runner.setLeft(0);
        runner.setVisible(false);
        c("Label10").setVisible(true);
        // Both switches are needed: with Timer4 left on, the hidden runner would keep moving, and
        // without Timer5 nothing would bring it back.
        timer("Timer5").setEnabled(true);
        timer("Timer4").setEnabled(false);
    }
}

void MainScreen::runLeft() {
    Control& runner = c("Label10");
    runner.setLeft(runner.left() - kRunStep);
    // The first run starts from the design's 6000 and ends after 83 ticks, at -2300; later ones
    // start from 7320 and take 97, as -2280 itself does not yet count as past the end.
    if (runner.left() < kRunLeftEnd) {
        runner.setLeft(kRunLeftStart);
        runner.setVisible(false);
        c("Label9").setVisible(true);
        timer("Timer4").setEnabled(true);
        timer("Timer5").setEnabled(false);
    }
}

// `corner` is the name of the screen to switch to; the beep comes before the switch.
void MainScreen::enterCorner(const char* corner) {
    beep();
    switchTo(corner);
}

} // namespace shell
