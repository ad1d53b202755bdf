// SPDX-License-Identifier: GPL-3.0-or-later
// Beeps three times as the game does and says how the beeps sounded, for
// tests that look at what beeping prints:
//   play_beeps
// Prints "event sound" or "X bell" on stdout once every beep has been played
// or has rung the X bell instead.

#include "forms/QtServices.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    forms::QtBeeper beeper;
    beeper.opened();
    for (int i = 0; i < 3; ++i)
        beeper.beep();
    const bool eventSound = beeper.played() == forms::QtBeeper::Path::EventSound;
    std::printf("%s\n", eventSound ? "event sound" : "X bell");
    return 0;
}
