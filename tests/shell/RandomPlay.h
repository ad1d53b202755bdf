// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A seeded random player for the whole game, from the main menu: it presses
// any control of any open window (enabled or not) with the mouse, the
// keyboard or the accessible action, lets presses land late, closes windows
// with their close box, moves the virtual clock, and answers the boxes with
// random text or leaves them open while it goes on pressing elsewhere.
//
// Beside what the sanitizers catch, it checks the runtime's rules after every
// action: nothing of any screen changes while a box is open, no box opens
// over another, and every window of a closed screen is freed once control is
// back in the event loop.

#include "forms/TestServices.h"
#include "shell/Game.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace play {

class RandomPlay {
  public:
    explicit RandomPlay(quint64 seed);
    ~RandomPlay();
    RandomPlay(const RandomPlay&) = delete;
    RandomPlay& operator=(const RandomPlay&) = delete;

    // Plays until `actions` more actions are done or a rule is broken;
    // returns false with failure() telling which.
    bool play(int actions);

    const std::string& failure() const { return failure_; }
    // The last actions, oldest first, one a line, with the seed.
    std::string trail() const;
    long actionsDone() const { return done_; }
    int boxesSeen() const { return boxesSeen_; }
    int restarts() const { return restarts_; }
    // Names of the screens that were open at some point.
    QStringList screensSeen() const;

  private:
    class Boxes;
    struct Target;

    void step();
    void act();
    void press();
    void releaseLater();
    void closeAWindow();
    void advanceClock();
    void restart();
    std::vector<Target> targets() const;

    // What a box's event loop does between the player's actions.
    static void runPostedEvents();
    void checkWindowsFreed();
    std::string fingerprint() const;
    // Adds to the trail; only the player's own actions count.
    void note(const std::string& action, bool counts = true);
    void fail(const std::string& why);
    int below(int n) { return int(rng_() % quint64(n)); }
    bool chance(double p) { return std::uniform_real_distribution<>(0, 1)(rng_) < p; }

    quint64 seed_;
    std::mt19937_64 rng_;
    QTemporaryDir dir_;
    forms::VirtualClock clock_;
    std::unique_ptr<Boxes> boxes_;
    forms::CountingBeeper beeper_;
    forms::Random random_;
    std::unique_ptr<shell::Game> game_;

    long done_ = 0;
    long budget_ = 0;
    int boxesSeen_ = 0;
    int restarts_ = 0;
    bool ended_ = false;
    std::string failure_;
    std::deque<std::string> trail_;
    // Presses not let go yet, and accessible presses not landed yet.
    std::vector<QPointer<QWidget>> mouseDown_, keyDown_, animating_;
    std::vector<QPointer<QWidget>> windowsSeen_;
    QStringList screensSeen_;
};

// Prints the trail of the random play under way, if any: for a crash handler.
void printTrailOfCurrentPlay();

} // namespace play
