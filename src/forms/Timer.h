// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A timer control: while enabled it ticks every interval. Enabling a stopped
// timer starts a full interval; enabling a running one leaves its countdown.

#include "forms/Design.h"
#include "forms/Services.h"

#include <QString>

#include <functional>
#include <memory>

namespace forms {

class Timer {
  public:
    Timer(const ControlDesign& design, Clock& clock, std::function<void()> onTick);

    const QString& name() const { return name_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int interval() const { return interval_; }
    // A new interval restarts the countdown of a running timer.
    void setInterval(int ms);
    // Leaves the clock for good: the timer keeps its settings but never
    // ticks again (its screen has closed).
    void detach() { driver_.reset(); }

  private:
    void sync();

    QString name_;
    int interval_;
    bool enabled_ = false;
    std::unique_ptr<TimerDriver> driver_;
};

} // namespace forms
