// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/TestServices.h"

#include <algorithm>

namespace forms {

// Stands in for real time and real boxes in tests. The clock keeps one entry per timer under a
// rising id; a driver holds only that id, edits the entry, and erases it when destroyed, so the
// clock must outlive its drivers. Nothing ticks until advance() runs. The boxes log their owner
// and text, take the next queued answer, and let busy work push the same clock forward.
class VirtualTimerDriver : public TimerDriver {
  public:
    VirtualTimerDriver(VirtualClock& clock, quint64 id) : clock_(clock), id_(id) {}
    ~VirtualTimerDriver() override { clock_.timers_.erase(id_); }
    void start(int intervalMs) override {
        auto& e = clock_.timers_.at(id_);
        e.interval = intervalMs;
        e.due = clock_.now_ + intervalMs;
        e.active = intervalMs > 0;
    }
    void stop() override { clock_.timers_.at(id_).active = false; }
    bool active() const override { return clock_.timers_.at(id_).active; }

  private:
    VirtualClock& clock_;
    quint64 id_;
};

std::unique_ptr<TimerDriver> VirtualClock::createTimer(std::function<void()> onTick) {
    const quint64 id = nextId_++;
    timers_[id].tick = std::move(onTick);
    return std::make_unique<VirtualTimerDriver>(*this, id);
}

// Each pass searches afresh for the earliest due timer, because a tick may start, stop or destroy
// timers. With an interval of 400, advance(1000) ticks at 400 and 800, then leaves the time at
// 1000 and the next tick due at 1200.
void VirtualClock::advance(qint64 ms) {
    const qint64 target = now_ + ms;
    for (;;) {
        const Entry* next = nullptr;
        quint64 nextId = 0;
        for (const auto& [id, e] : timers_)
            if (e.active && e.due <= target && (!next || e.due < next->due)) {
                next = &e;
                nextId = id;
            }
        if (!next)
            break;
        Entry& e = timers_.at(nextId);
        now_ = e.due;
        // Moved on before the tick runs, so that a restart from inside the handler, which sets its
        // own due time, is not overwritten.
        e.due += e.interval;
        const auto tick = e.tick; // the tick may destroy its own timer
        tick();
    }
    now_ = std::max(now_, target); // a box opened by a tick may have moved time further
}

int VirtualClock::activeTimers() const {
    int n = 0;
    for (const auto& [id, e] : timers_)
        n += e.active ? 1 : 0;
    return n;
}

void ScriptedBoxes::message(QWidget* owner, const QString& text) {
    owners.push_back(owner);
    messages << text;
    if (onMessage)
        onMessage(text);
}

QString ScriptedBoxes::input(QWidget* owner, const QString& prompt, int maxLength) {
    owners.push_back(owner);
    prompts << prompt;
    if (answers.empty())
        return {};
    QString answer = answers.front().left(maxLength);
    answers.pop_front();
    return answer;
}

bool ScriptedBoxes::retry(QWidget* owner, const QString& text) {
    owners.push_back(owner);
    prompts << text;
    if (retries.empty())
        return false;
    const bool answer = retries.front();
    retries.pop_front();
    return answer;
}

// A scripted 2500 advances the clock by 1000, logs the box, runs onBusy, then advances the other
// 1500. If the work throws, no time passes and its entry stays queued.
void ScriptedBoxes::busy(QWidget* owner, const QString& what, const std::function<void()>& work) {
    work();
    qint64 takes = 0;
    if (!busyTimes.empty()) {
        takes = busyTimes.front();
        busyTimes.pop_front();
    }
    const auto pass = [this](qint64 ms) {
        if (clock_)
            clock_->advance(ms);
    };
    if (takes < kBusyBoxAfterMs) {
        pass(takes);
        return;
    }
    pass(kBusyBoxAfterMs);
    owners.push_back(owner);
    busyBoxes << what;
    if (onBusy)
        onBusy(what);
    pass(takes - kBusyBoxAfterMs);
}

} // namespace forms
