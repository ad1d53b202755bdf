// SPDX-License-Identifier: GPL-3.0-or-later
#include "suroto/SurotoMenu.h"

#include "suroto/Symbols.h"

namespace suroto {

using namespace forms;

namespace {

// The low byte is red, then green, then blue: kYellow, 0x0000FFFF, is full red and green without
// blue, and kSalmon is full red with half green and blue.
constexpr Colour kGreen = 0x00008000;
constexpr Colour kSalmon = 0x008080FF;
constexpr Colour kYellow = 0x0000FFFF;
constexpr Colour kBlack = 0x00000000;
constexpr const char* kRounded = "HG丸ｺﾞｼｯｸM-PRO";

ControlDesign button(const char* name, const char* caption, Rect rect) {
    return {.name = name,
            .kind = Kind::Button,
            .caption = caption,
            .rect = rect,
            .font = {kRounded, 9},
            .back = kSalmon,
            .graphical = true};
}

// The animation store: the crowned blob, the orange, the grinning blob, the
// seven and the winged ball, by their symbol numbers.
constexpr int kStoreSymbols[SurotoMenu::kStoreSize] = {3, 1, 0, 4, 2};

// Builds a title picture that shows `symbol` until the first tick of its timer, when animate()
// replaces it with a picture from the store.
ControlDesign picture(const char* name, Rect rect, int symbol) {
    return {.name = name,
            .kind = Kind::Picture,
            .rect = rect,
            .picture = kSymbolPictures[symbol].resource,
            .pictureName = kSymbolPictures[symbol].name,
            .stretch = true};
}

// Below the window's lower edge.
ControlDesign store(int index) {
    // `index` is the place in the animation cycle, not the symbol number: index 2 holds symbol 0.
    // kStoreSymbols must have an entry for each index, since an entry left out of its initialiser
    // would be zero and repeat symbol 0.
    const int symbol = kStoreSymbols[index];
    // Each step of 1080 leaves a gap beside the 975 width, so index 0 sits at left 480 and index 4
    // at 4800. The top, 3600, is past the design's height of 3450.
    return storedPicture("Image3", index, {480 + 1080 * index, 3600, 975, 1005},
                         kSymbolPictures[symbol].resource, kSymbolPictures[symbol].name);
}

} // namespace

// The store(0) to store(4) controls must match kStoreSize, because animate() looks up Image3 at
// each index below it.
const ScreenDesign SurotoMenu::kDesign{
    .name = "suroto",
    .caption = "Form1",
    .width = 5775,
    .height = 3450,
    .back = kGreen,
    .controls =
        {
            {.name = "Label1",
             .kind = Kind::Label,
             .caption = "パチスロ",
             .rect = {1680, 480, 1935, 615},
             .font = {kRounded, 24},
             .fore = kYellow,
             .back = kGreen,
             .align = Align::Center},
            {.name = "Label2",
             .kind = Kind::Label,
             .caption = "(ｳｿ",
             .rect = {3720, 720, 615, 375},
             .fore = kBlack,
             .back = kGreen},
            picture("Image1", {240, 120, 1095, 1215}, 3),
            picture("Image2", {4560, 240, 975, 1020}, 4),
            button("Command1", "PLAY", {1080, 1560, 975, 495}),
            button("Command2", "ハイスコア", {3120, 1560, 1095, 495}),
            button("Command3", "取説", {1080, 2400, 975, 495}),
            button("Command4", "BACK", {3120, 2400, 1095, 495}),
            store(0),
            store(1),
            store(2),
            store(3),
            store(4),
            {.name = "Timer1", .kind = Kind::Timer, .interval = 300},
            {.name = "Timer2", .kind = Kind::Timer, .interval = 300},
        },
};

// Both timers run at 300 and advance the one counter, so the pictures share a single cycle. If
// their ticks alternate from 0, Image1 shows store indexes 1, 3, 0 and Image2 shows 2, 4, 1.
SurotoMenu::SurotoMenu(Runtime& runtime) : Screen(runtime, kDesign) {
    onTick("Timer1", [this] { animate("Image1"); });
    onTick("Timer2", [this] { animate("Image2"); });
    onClick("Command1", [this] { switchTo("surotomain"); });
    onClick("Command2", [this] { switchTo("surototest"); });
    onClick("Command3", [this] { switchTo("surotosetu"); });
    onClick("Command4", [this] { switchTo("main"); });
}

void SurotoMenu::load() {
    // animate() steps before it shows, so the first tick after this displays index 1, and index 0
    // comes up only after the wrap.
    koma = 0;
}

// Steps the shared counter, then copies that store picture to `image`. From 4 the step gives (4 +
// 1) % 5 = 0, so the index never leaves the store.
void SurotoMenu::animate(const char* image) {
    // Kept inside the store, so that the cycle goes on however long the menu
    // stays open.
    koma = qint16((koma + 1) % kStoreSize);
    c(image).setPicture(c("Image3", koma).picture());
}

} // namespace suroto
