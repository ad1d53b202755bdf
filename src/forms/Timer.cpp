// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Timer.h"

namespace forms {

// Keeps a clock driver in step with a timer's settings: the setters record the wanted state, then
// sync() starts or stops the driver.
Timer::Timer(const ControlDesign& design, Clock& clock, std::function<void()> onTick)
    : name_(QString::fromLatin1(design.name)), interval_(design.interval),
      driver_(clock.createTimer(std::move(onTick))) {
    setEnabled(design.enabled);
}

void Timer::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    sync();
}

void Timer::setInterval(int ms) {
    interval_ = ms;
    // sync() leaves an active driver alone, so without this stop the old interval would go on.
    if (driver_ && driver_->active())
        driver_->stop();
    sync();
}

void Timer::sync() {
    if (!driver_)
        return;
    if (enabled_ && interval_ > 0) {
        if (!driver_->active())
            driver_->start(interval_);
    } else {
        driver_->stop();
    }
}

} // namespace forms
