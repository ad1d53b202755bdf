#pragma once
// The services as the player gets them: Qt's precise timers, Qt dialogs and
// the system beep.

#include "forms/Services.h"

#include <QElapsedTimer>

namespace forms {

class QtClock : public Clock {
  public:
    QtClock();
    std::unique_ptr<TimerDriver> createTimer(std::function<void()> onTick) override;
    qint64 nowMs() const override;

  private:
    QElapsedTimer elapsed_;
};

class QtBoxes : public Boxes {
  public:
    void message(const QString& text) override;
    QString input(const QString& prompt, int maxLength) override;
    bool retry(const QString& text) override;
};

class QtBeeper : public Beeper {
  public:
    void beep() override;
};

} // namespace forms
