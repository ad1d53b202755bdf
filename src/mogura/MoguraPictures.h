// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The mole corner's picture store: the eight drawings that the field's holes
// show, each with the name a screen reader gives it. The menu shows the mole
// trio too.

#include "forms/Colour.h"

namespace mogura {

// The soil that the field, the menu and the result are drawn on.
constexpr forms::Colour kEarth = 0x00004080;

struct StorePicture {
    const char* file; // resource in assets/
    const char* name; // what it shows
};

// Indexes into the store, as the field's `gazou` array holds them.
enum StoreIndex { kHole, kTrio, kSolo, kPoo, kMecha, kMechaTrio, kSushi, kBurst, kStoreSize };

inline constexpr StorePicture kStore[kStoreSize] = {
    {"moguramain_gazou0.svg", "穴"},           {"moguramain_gazou1.svg", "三匹の土竜"},
    {"moguramain_gazou2.svg", "ソロ土竜"},     {"moguramain_gazou3.svg", "？？？"},
    {"moguramain_gazou4.svg", "メカディグダ"}, {"moguramain_gazou5.svg", "メカダグドリオ"},
    {"moguramain_gazou6.svg", "寿司"},         {"moguramain_gazou7.svg", "命中"},
};

} // namespace mogura
