// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the screens need from the outside world, behind small interfaces so that
// tests can drive time, answer the boxes and count the beeps.

#include "forms/Random.h"

#include <QString>

class QWidget;

#include <functional>
#include <memory>

namespace forms {

// One timer's connection to a clock.
class TimerDriver {
  public:
    virtual ~TimerDriver() = default;
    // (Re)starts a full interval from now; ticks repeat every interval.
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::unique_ptr<TimerDriver> createTimer(std::function<void()> onTick) = 0;
    // Milliseconds since some fixed start; used to reseed the random source.
    virtual qint64 nowMs() const = 0;
};

// How long slow work runs before a box says what it is doing.
constexpr int kBusyBoxAfterMs = 1000;

// Modal boxes, each owned by `owner`, the window of the screen whose handler
// opens it (nullptr when no screen is shown): the box stands centred in front
// of it. An input box returns the empty text when cancelled.
class Boxes {
  public:
    virtual ~Boxes() = default;
    virtual void message(QWidget* owner, const QString& text) = 0;
    virtual QString input(QWidget* owner, const QString& prompt, int maxLength) = 0;
    // A question with Retry and Cancel; true means retry.
    virtual bool retry(QWidget* owner, const QString& text) = 0;
    // Runs `work` to its end and returns (or rethrows what it threw). Work
    // that lasts longer than kBusyBoxAfterMs shows `what` in a box that the
    // player cannot close, until the work ends. `work` may run on another
    // thread, so it must not touch widgets.
    virtual void busy(QWidget* owner, const QString& what, const std::function<void()>& work) = 0;
};

class Beeper {
  public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

// Everything a runtime needs from outside.
struct Services {
    Clock& clock;
    Boxes& boxes;
    Beeper& beeper;
    Random& random;
};

} // namespace forms
