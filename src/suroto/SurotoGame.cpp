// SPDX-License-Identifier: GPL-3.0-or-later
#include "suroto/SurotoGame.h"

#include "suroto/Symbols.h"

namespace suroto {

using namespace forms;

namespace {

constexpr Colour kTeal = 0x00C0C000;
constexpr const char* kGothic = "ＭＳ Ｐゴシック";

ControlDesign label(const char* name, const char* caption, Rect rect, Align align) {
    return {.name = name,
            .kind = Kind::Label,
            .caption = caption,
            .rect = rect,
            .font = {kGothic, 18},
            .back = kTeal,
            .align = align};
}

ControlDesign button(const char* name, const char* caption, Rect rect, double points,
                     bool enabled) {
    return {.name = name,
            .kind = Kind::Button,
            .caption = caption,
            .rect = rect,
            .font = {kGothic, points},
            .enabled = enabled};
}

// A reel starts on its own copy of a symbol's drawing: it looks like the
// symbol but is not the store's picture, so it stands for no symbol.
ControlDesign reel(const char* name, Rect rect, int symbol) {
    return {.name = name,
            .kind = Kind::Picture,
            .rect = rect,
            .picture = kSymbolPictures[symbol].resource,
            .pictureName = kSymbolPictures[symbol].name,
            .stretch = true};
}

// The symbol store, below the window's lower edge, each picture at its own size.
ControlDesign store(int index, int left, int top, int widthPx, int heightPx) {
    return storedPicture("Image4", index,
                         {left, top, widthPx * kTwipsPerPixel, heightPx * kTwipsPerPixel},
                         kSymbolPictures[index].resource, kSymbolPictures[index].name, false);
}

ControlDesign stoppedTimer(const char* name, int interval) {
    return {.name = name, .kind = Kind::Timer, .enabled = false, .interval = interval};
}

// A stopped reel is recognised by the picture object it shows, tried against
// the store in this order; the first match gives the code.
struct Recognition {
    int store;
    qint16 code;
};
constexpr Recognition kRecognition[] = {{4, 1}, {1, 2}, {0, 3}, {3, 4}, {5, 5}, {2, 6}};

// Points for three alike, by code.
constexpr qint16 kPoints[] = {0, 1, 2, 5, 7, 10, 15};

const char* const kStops[] = {"Command1", "Command2", "Command3"};
const char* const kGameTimers[] = {"Timer1", "Timer2", "Timer3", "Timer4"};

} // namespace

const SurotoGame::Reel SurotoGame::kReels[3] = {
    {"Command1", "Timer2", "Image1", &SurotoGame::egara1},
    {"Command2", "Timer3", "Image2", &SurotoGame::egara2},
    {"Command3", "Timer4", "Image3", &SurotoGame::egara3},
};

qint16 SurotoGame::pointsFor(qint16 code) {
    return code >= 0 && code < qint16(std::size(kPoints)) ? kPoints[code] : qint16(0);
}

const ScreenDesign SurotoGame::kDesign{
    .name = "surotomain",
    .caption = "Form1",
    .width = 6180,
    .height = 4875,
    .back = kTeal,
    .font = {kGothic, 9},
    .controls =
        {
            label("Label1", "スコア", {480, 240, 1095, 375}, Align::Right),
            label("Label2", "0", {1680, 240, 735, 375}, Align::Right),
            label("Label3", "残り時間", {3240, 240, 1455, 375}, Align::Left),
            label("Label4", "30", {4800, 240, 975, 375}, Align::Right),
            reel("Image1", {480, 1320, 1575, 1815}, 0),
            reel("Image2", {2520, 1320, 1455, 1815}, 1),
            reel("Image3", {4440, 1320, 1455, 1815}, 3),
            button("Command1", "STOP", {840, 3360, 855, 345}, 9.75, false),
            button("Command2", "STOP", {2760, 3360, 855, 345}, 9.75, false),
            button("Command3", "STOP", {4800, 3360, 855, 375}, 9.75, false),
            button("Command6", "やり直す", {360, 4080, 1575, 495}, 14.25, true),
            button("Command4", "START", {2160, 4080, 2175, 495}, 18, true),
            button("Command5", "戻る", {4560, 4080, 1335, 465}, 15.75, true),
            store(0, 240, 4920, 108, 112),
            store(1, 1920, 4920, 91, 85),
            store(2, 3240, 6240, 59, 35),
            store(3, 4440, 6000, 49, 67),
            store(4, 4440, 4920, 65, 68),
            store(5, 3600, 4920, 48, 72),
            // The clock comes first, so that at an instant when several are
            // due it ticks before the reels and the release.
            stoppedTimer("Timer1", 1000),
            stoppedTimer("Timer2", 400),
            stoppedTimer("Timer3", 500),
            stoppedTimer("Timer4", 200),
            stoppedTimer("Timer5", 1000),
        },
};

SurotoGame::SurotoGame(Runtime& runtime, ranking::SharedVariables& shared,
                       ranking::Rankings& rankings)
    : Screen(runtime, kDesign), shared_(shared), rankings_(rankings) {
    onClick("Command4", [this] { start(); });
    onClick("Command6", [this] { retry(); });
    onClick("Command5", [this] { switchTo("suroto"); });
    for (const Reel& r : kReels) {
        onClick(r.stop, [this, &r] { stop(r); });
        onTick(r.timer, [this, &r] { spin(r); });
    }
    onTick("Timer1", [this] { tickClock(); });
    onTick("Timer5", [this] { release(); });
}

void SurotoGame::load() {
    egara1 = egara2 = egara3 = 0;
    nokori = 31;
    tokuten = 0;
    shared_.score = 0;
}

void SurotoGame::start() {
    teisi = 0;
    egara1 = egara2 = egara3 = 0;
    timer("Timer1").setEnabled(true); // a running clock keeps its countdown
    for (const char* button : kStops)
        c(button).setEnabled(false);
    for (const Reel& r : kReels)
        timer(r.timer).setEnabled(true);
    timer("Timer5").setEnabled(true); // a pending release keeps its countdown
}

void SurotoGame::spin(const Reel& reel) {
    // Kept inside the store: the same cycle, and no overflow however long
    // the reels turn.
    kaiten = qint16((kaiten + 1) % kSymbols);
    c(reel.image).setPicture(c("Image4", kaiten).picture());
}

void SurotoGame::release() {
    for (const char* button : kStops)
        c(button).setEnabled(true);
    timer("Timer1").setEnabled(true);
    timer("Timer5").setEnabled(false);
}

void SurotoGame::stop(const Reel& reel) {
    timer(reel.timer).setEnabled(false);
    teisi = qint16(teisi + 1);
    const Picture& shown = c(reel.image).picture();
    for (const Recognition& r : kRecognition) {
        if (shown == c("Image4", r.store).picture()) {
            this->*reel.code = r.code;
            break;
        }
    }
    if (teisi == 3)
        judge();
    c(reel.stop).setEnabled(false);
}

void SurotoGame::judge() {
    if (egara2 != egara1 || egara1 != egara3)
        return;
    const qint16 points = pointsFor(egara1);
    if (points == 0)
        return; // three reels that show no symbol
    tokuten = qint16(tokuten + points);
    c("Label2").setNumber(tokuten);
}

void SurotoGame::tickClock() {
    Control& left = c("Label4");
    left.setNumber(left.number() - 1);
    nokori = qint16(nokori - 1);
    if (nokori == 0)
        endGame();
}

void SurotoGame::endGame() {
    for (const char* t : kGameTimers)
        timer(t).setEnabled(false);
    shared_.score = tokuten;
    tokuten = 0;
    rankings_.openWorkbook();
    switchTo("surotoseiseki");
}

void SurotoGame::retry() {
    // The release timer is left alone: a pending release still comes.
    for (const char* t : kGameTimers)
        timer(t).setEnabled(false);
    for (const char* button : kStops)
        c(button).setEnabled(false);
    nokori = 30;
    teisi = 0;
    egara1 = egara2 = egara3 = 0;
    tokuten = 0;
    c("Label2").setCaption(QStringLiteral("0"));
    c("Label4").setCaption(QStringLiteral("30"));
}

} // namespace suroto
