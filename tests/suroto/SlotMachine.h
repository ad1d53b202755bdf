// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Playing the slot machine in tests: which symbol a reel shows (by picture
// identity, as the machine itself recognises it) and stopping a reel on the
// symbol wanted by waiting until it comes round.

#include "Harness.h"

#include "suroto/SurotoGame.h"

#include <array>

class SlotMachine {
  public:
    explicit SlotMachine(Harness& h) : h_(h) {}

    suroto::SurotoGame& game() { return h_.screen<suroto::SurotoGame>("surotomain"); }
    forms::Control& c(const char* name, int index = -1) { return h_.c("surotomain", name, index); }
    forms::Control& reel(int i) { return c(kReels[i]); }
    forms::Control& stopButton(int i) { return c(kStops[i]); }

    void start() { h_.click("surotomain", "Command4"); }
    void retry() { h_.click("surotomain", "Command6"); }
    void back() { h_.click("surotomain", "Command5"); }
    void stop(int i) { h_.click("surotomain", kStops[i]); }
    bool timerRunning(const char* name) { return game().timer(name).enabled(); }

    // The store index of the symbol picture reel i shows, -1 for any other
    // picture (the reel's own design copy).
    int shows(int i) {
        for (int s = 0; s < suroto::SurotoGame::kSymbols; ++s)
            if (reel(i).picture() == c("Image4", s).picture())
                return s;
        return -1;
    }

    // Lets time pass in steps of 100 ms (every reel tick falls on one) until
    // reel i shows store symbol s with its STOP button usable, then stops it.
    // False if that did not happen within budgetMs.
    bool stopOn(int i, int s, int budgetMs = 20000) {
        for (int waited = 0;; waited += 100) {
            if (shows(i) == s && stopButton(i).enabled()) {
                stop(i);
                return true;
            }
            if (waited >= budgetMs || !h_.isOpen("surotomain"))
                return false;
            h_.advance(100);
        }
    }

    // START, the release a second later, then the reels stopped in `order`
    // (reel numbers 0 to 2), reel i on store symbol symbols[i].
    bool spinAndStop(const std::array<int, 3>& symbols,
                     const std::array<int, 3>& order = {0, 1, 2}) {
        start();
        h_.advance(1000);
        for (int i : order)
            if (!stopOn(i, symbols[i]))
                return false;
        return true;
    }

    static constexpr const char* kReels[3] = {"Image1", "Image2", "Image3"};
    static constexpr const char* kStops[3] = {"Command1", "Command2", "Command3"};

  private:
    Harness& h_;
};
