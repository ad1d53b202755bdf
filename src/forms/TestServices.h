// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Services for tests and snapshots: a clock that moves only when told, boxes
// answered from a script, a beep that is counted.

#include "forms/Services.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace forms {

class VirtualClock : public Clock {
  public:
    std::unique_ptr<TimerDriver> createTimer(std::function<void()> onTick) override;
    qint64 nowMs() const override { return now_; }

    // Moves time forward, firing every tick that falls due on the way in time
    // order (timers due at the same instant in the order they were created).
    void advance(qint64 ms);
    int activeTimers() const;

  private:
    friend class VirtualTimerDriver;
    struct Entry {
        std::function<void()> tick;
        int interval = 0;
        qint64 due = 0;
        bool active = false;
    };
    qint64 now_ = 0;
    quint64 nextId_ = 0;
    std::map<quint64, Entry> timers_; // by creation order
};

class ScriptedBoxes : public Boxes {
  public:
    ScriptedBoxes() = default;
    // With a clock, busy work takes the time scripted in `busyTimes`.
    explicit ScriptedBoxes(VirtualClock* clock) : clock_(clock) {}

    void message(QWidget* owner, const QString& text) override;
    QString input(QWidget* owner, const QString& prompt, int maxLength) override;
    bool retry(QWidget* owner, const QString& text) override;
    // Runs the work at once, then lets the virtual clock move on by the next
    // of `busyTimes` (none queued: no time). Work that takes kBusyBoxAfterMs
    // or longer shows its box from then on: it lands in `busyBoxes` and
    // onBusy runs while it is open.
    void busy(QWidget* owner, const QString& what, const std::function<void()>& work) override;

    // Answers for the next input boxes; with none queued, an input box is
    // cancelled (the empty text).
    std::deque<QString> answers;
    // Answers for the next retry questions; with none queued, cancel.
    std::deque<bool> retries;
    QStringList messages; // every message box, in order
    // Runs while each message box is open, to look at the screens behind it.
    std::function<void(const QString& text)> onMessage;
    QStringList prompts; // every input box and retry question, in order
    // How long the next pieces of busy work take, in milliseconds.
    std::deque<qint64> busyTimes;
    QStringList busyBoxes; // every busy box that showed, in order
    std::function<void(const QString& what)> onBusy;
    // The owner of every box, message, input, retry and busy, in order.
    std::vector<QWidget*> owners;

  private:
    VirtualClock* clock_ = nullptr;
};

class CountingBeeper : public Beeper {
  public:
    void beep() override { ++count; }
    int count = 0;
};

// The test services together, for a game that no player drives: tests and
// snapshots.
struct ScriptedServices {
    VirtualClock clock;
    ScriptedBoxes boxes{&clock};
    CountingBeeper beeper;
    Random random{42, [] { return quint64(1234); }};

    Services services() { return {clock, boxes, beeper, random}; }
};

} // namespace forms
