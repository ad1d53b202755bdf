// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The services as the player gets them: Qt's precise timers, Qt dialogs and
// the desktop's bell.

#include "forms/Services.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>

namespace forms {

class QtClock : public Clock {
  public:
    QtClock();
    std::unique_ptr<TimerDriver> createTimer(std::function<void()> onTick) override;
    qint64 nowMs() const override;

  private:
    QElapsedTimer elapsed_;
};

// Qt dialogs, each a transient child of its owner's window, centred on it,
// with no minimise or maximise buttons.
class QtBoxes : public Boxes {
  public:
    // Busy work shows its box after `busyBoxAfterMs`.
    explicit QtBoxes(int busyBoxAfterMs = kBusyBoxAfterMs) : busyBoxAfterMs_(busyBoxAfterMs) {}

    void message(QWidget* owner, const QString& text) override;
    QString input(QWidget* owner, const QString& prompt, int maxLength) override;
    bool retry(QWidget* owner, const QString& text) override;
    // Runs the work on a thread of its own while an event loop here keeps
    // the windows painting; the busy box is application modal and stays
    // until the work ends (Escape and the window's close do nothing).
    void busy(QWidget* owner, const QString& what, const std::function<void()>& work) override;

  private:
    int busyBoxAfterMs_;
};

// The desktop's "bell" event sound through libcanberra, as desktop
// environments play it; the X bell while no sound server answers and where
// no sound device opens, without a word on the terminal. Beeping costs the
// interface thread only a hand-over to the sound thread, which talks to the
// sound server.
class QtBeeper : public Beeper {
  public:
    QtBeeper();
    ~QtBeeper() override;
    void beep() override;

    enum class Path { Opening, EventSound, XBell };
    // How a beep sounds at the moment.
    Path path() const;
    // Opens the sound context at once instead of a moment after start-up.
    void openNow();
    // Opens it at once and waits until it is open or has failed: the path
    // from then on.
    Path opened();
    // Opens it at once and waits until the beeps so far have been played or
    // have rung the X bell instead: the path from then on.
    Path played();

  private:
    class EventSound;
    std::unique_ptr<EventSound> sound_;
    QObject guard_; // ends the pending opening with the beeper
};

} // namespace forms
