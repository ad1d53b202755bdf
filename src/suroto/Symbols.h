// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The six reel symbols of the slot corner: the drawings that the machine's
// reels and the menu's animation share, and what each one is called.

namespace suroto {

struct SymbolPicture {
    const char* resource; // under assets/
    const char* name;     // what it shows, read out by screen readers
};

// By index in the machine's symbol store Image4(0) .. Image4(5).
inline constexpr SymbolPicture kSymbolPictures[6] = {
    {"surotomain_Image4_0.svg", "にやけ顔"},   {"surotomain_Image4_1.svg", "オレンジ"},
    {"surotomain_Image4_2.svg", "コウモリ玉"}, {"surotomain_Image4_3.svg", "王冠"},
    {"surotomain_Image4_4.svg", "7"},          {"surotomain_Image4_5.svg", "さくらんぼ"},
};

} // namespace suroto
