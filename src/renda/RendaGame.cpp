// SPDX-License-Identifier: GPL-3.0-or-later
#include "renda/RendaGame.h"

namespace renda {

using namespace forms;

namespace {
// Runs the tap game on two timers: Timer1 counts the seconds down and Timer2 blinks the big
// button. The labels themselves hold the numbers, Label1 the taps and Label2 the clock, while
// nokori counts the same seconds separately and decides when the game is over. Loading leaves the
// button and both timers off, the start button turns them on, and the tenth clock tick stores the
// score, opens the workbook and changes the screen.
constexpr Colour kTeal = 0x00808000;
constexpr Colour kSilver = 0x00C0C0C0;
// Blue is the highest used byte and red the lowest: FF blue over C0 green and red gives a pale
// blue, while C0 in the lowest byte alone gives kDarkRed.
constexpr Colour kPaleBlue = 0x00FFC0C0;
constexpr Colour kDarkRed = 0x000000C0;
constexpr const char* kGothic = "ＭＳ Ｐゴシック";
constexpr const char* kBrush = "HG正楷書体-PRO";

const QString kTapCaption = QStringLiteral("連打！！！");
// The same words as Label6's caption in the design, so that the screen returns to its first
// message after a game.
const QString kWaiting = QStringLiteral("スタートボタンを押してくだちい");
} // namespace

// The code finds controls by these names, so renaming one means changing the handlers too. The
// captions of Label1 and Label2 are starting values for arithmetic as well as text: the clock
// counts down from the "10" given here, which has to agree with nokori.
const ScreenDesign RendaGame::kDesign{
    .name = "rendamain",
    .caption = "Form1",
    .width = 7305,
    .height = 4260,
    .back = kTeal,
    .controls =
        {
            {.name = "Command3",
             .kind = Kind::Button,
             .caption = "",
             .rect = {120, 120, 5775, 2535},
             .font = {kBrush, 48},
             .back = kSilver,
             .graphical = true},
            {.name = "Command1",
             .kind = Kind::Button,
             .caption = "スタート",
             .rect = {6000, 240, 1095, 495},
             .back = kPaleBlue,
             .graphical = true},
            {.name = "Command2",
             .kind = Kind::Button,
             .caption = "戻る",
             .rect = {6000, 960, 1095, 495},
             .back = kPaleBlue,
             .graphical = true},
            {.name = "Label6",
             .kind = Kind::Label,
             .caption = "スタートボタンを押してくだちい",
             .rect = {240, 2880, 5655, 495},
             .font = {kGothic, 18},
             .border = true},
            {.name = "Label4",
             .kind = Kind::Label,
             .caption = "只今",
             .rect = {360, 3600, 735, 375},
             .font = {kGothic, 18},
             .back = kTeal,
             .align = Align::Right},
            {.name = "Label1",
             .kind = Kind::Label,
             .caption = "0",
             .rect = {1200, 3600, 855, 375},
             .font = {kBrush, 18},
             .back = kTeal,
             .align = Align::Right},
            {.name = "Label5",
             .kind = Kind::Label,
             .caption = "連打中",
             .rect = {2040, 3600, 1095, 375},
             .font = {kBrush, 18},
             .back = kTeal},
            {.name = "Label3",
             .kind = Kind::Label,
             .caption = "残り時間",
             .rect = {4080, 3600, 1575, 375},
             .font = {kBrush, 18},
             .back = kTeal,
             .align = Align::Right},
            {.name = "Label2",
             .kind = Kind::Label,
             .caption = "10",
             .rect = {5760, 3600, 975, 375},
             .font = {kGothic, 15.75},
             .align = Align::Right,
             .border = true},
            {.name = "Label7",
             .kind = Kind::Label,
             .caption = "秒",
             .rect = {6840, 3720, 495, 375},
             .font = {kBrush, 15.75},
             .back = kTeal},
            // The clock comes first, so that at an instant when both are due
            // the clock ticks before the blink.
            {.name = "Timer1", .kind = Kind::Timer, .interval = 1000},
            {.name = "Timer2", .kind = Kind::Timer, .interval = 50},
        },
};

RendaGame::RendaGame(Runtime& runtime, ranking::SharedVariables& shared,
                     ranking::Rankings& rankings)
    : Screen(runtime, kDesign), shared_(shared), rankings_(rankings) {
    onClick("Command1", [this] { start(); });
    onClick("Command3", [this] { tap(); });
    onClick("Command2", [this] { switchTo("renda"); });
    onTick("Timer1", [this] { tick(); });
    onTick("Timer2", [this] { blink(); });
}

// Turning the timers off keeps the countdown from running before the start button is pressed, and
// the disabled tap button keeps early clicks from counting.
void RendaGame::load() {
    botan = 0;
    nokori = 10;
    timer("Timer1").setEnabled(false);
    timer("Timer2").setEnabled(false);
    c("Command3").setEnabled(false);
}

// Clears the tap count but leaves nokori and the clock as they are; those get their 10 from load()
// and from the design or the last tick. The start button is disabled so that it cannot clear the
// count during a game.
void RendaGame::start() {
    timer("Timer1").setEnabled(true);
    timer("Timer2").setEnabled(true);
    Control& tapButton = c("Command3");
    tapButton.setEnabled(true);
    tapButton.setCaption(kTapCaption);
    tapButton.setBackColour(kDarkRed);
    c("Command1").setEnabled(false);
    c("Label6").setCaption(QStringLiteral("とにかく連打してください！！"));
    c("Label1").setCaption(QStringLiteral("0"));
}

// The count exists only as Label1's caption, which is read back as a number, raised by one and
// written again. Anything else that writes to Label1 during a game changes the score.
void RendaGame::tap() {
    beep();
    Control& count = c("Label1");
    count.setNumber(count.number() + 1);
}

// One call shows the caption and the next clears it, so at an interval of 50 a full blink takes
// 100 milliseconds. start() has already written the caption, so the first call with botan at 0
// changes nothing visible.
void RendaGame::blink() {
    if (botan == 0) {
        c("Command3").setCaption(kTapCaption);
        botan = 1;
    } else {
        c("Command3").setCaption(QString());
        botan = 0;
    }
}

void RendaGame::tick() {
    Control& clock = c("Label2");
    clock.setNumber(clock.number() - 1);
    // The subtraction is done in int, so the result is cast back to 16 bits. From 10, the first
    // tick gives 9 and the tenth gives 0, in step with the clock.
    nokori = qint16(nokori - 1);
    if (clock.number() == 0) {
        // Back to the start state; the blink goes on until the screen closes.
        c("Command3").setEnabled(false);
        clock.setCaption(QStringLiteral("10"));
        c("Command3").setCaption(QString());
        timer("Timer1").setEnabled(false);
        c("Command1").setEnabled(true);
        c("Label6").setCaption(kWaiting);
    }
    // Tests nokori and not the clock, whose caption has just been put back to "10". Label1 was
    // left alone above, so it still holds the final count.
    if (nokori == 0) {
        shared_.score = c("Label1").integer();
        // Comes before the change of screen, so that shared_.book is set and a problem with the
        // workbook has been shown when the result screen appears.
        rankings_.openWorkbook();
        switchTo("rendahyouka");
    }
}

} // namespace renda
