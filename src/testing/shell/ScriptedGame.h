// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole game that no player drives, for tests and benchmarks: scripted
// services (a virtual clock, boxes answered from a script, counted beeps, a
// seeded random source), a ranking workbook of its own, and the ways a
// control can be pressed from outside. It lives in wakumoko_testing, which
// the program does not link.

#include "forms/TestServices.h"
#include "os/Lock.h"
#include "shell/Game.h"

#include <QEvent>
#include <QTemporaryDir>

class QWidget;

namespace shell {

// The ways a control can be pressed, each sent straight to the widget as
// synthetic events and assistive technology do, past any modal box: the
// mouse (press and release apart), the keyboard, and the accessible action
// a screen reader runs. None of them asks whether the player could reach
// the control; ScriptedGame::click does.
namespace presses {

// The mouse's left button where it lands (forms::clickPoint).
void mouseDown(QWidget* w);
void mouseUp(QWidget* w);
void mouseClick(QWidget* w);
void key(QWidget* w, QEvent::Type type, int key = Qt::Key_Space);
// The space bar pressed and let go on the control: a button's keyboard click.
void keyClick(QWidget* w);
// Runs the control's accessible action (a button's "Press", an option
// button's "Toggle"), as AT-SPI doAction does; false if it has none.
bool accessibleAction(QWidget* w, int which = 0);
// An accessible press of a button is an animated click: down now, clicked a
// moment later from a timer. This sends those timers' events at once, as the
// event loop would a moment later.
void landAnimatedClicks(QWidget* w);
// A screen reader's press, landed.
void accessiblePress(QWidget* w);

} // namespace presses

class ScriptedGame : public forms::ScriptedServices {
  public:
    // With an empty `rankingPath` the workbook lies in a folder of the
    // game's own (`dir`). Without `showWindows` the screens are built and
    // run but never shown. A `clock` other than the virtual one drives the
    // timers when given (benchmarks on Qt's timers); advance() then moves
    // nothing.
    explicit ScriptedGame(QString rankingPath = {}, bool showWindows = true,
                          forms::Clock* clock = nullptr);
    ~ScriptedGame();
    ScriptedGame(const ScriptedGame&) = delete;
    ScriptedGame& operator=(const ScriptedGame&) = delete;

    forms::Runtime& rt() { return game_.runtime(); }
    ranking::SharedVariables& shared() { return game_.shared(); }
    ranking::Rankings& rankings() { return game_.rankings(); }
    const QString& rankingPath() const { return game_.rankingPath(); }

    template <typename S = forms::Screen> S& screen(const char* name) {
        return dynamic_cast<S&>(rt().screen(QString::fromLatin1(name)));
    }
    forms::Control& c(const char* screenName, const char* control, int index = -1);
    bool isOpen(const char* name) { return screen(name).isOpen(); }
    QStringList openScreens();
    void open(const char* name) { rt().open(QString::fromLatin1(name)); }

    // Whether the player can click the control: on an open screen, shown and
    // enabled.
    bool clickable(const char* screenName, const char* control, int index = -1);
    // Clicks a control as the player does, a press and release of the left
    // mouse button; a control the player cannot click is left alone.
    void click(const char* screenName, const char* control, int index = -1);
    // Moves the virtual clock on, firing the ticks that fall due.
    void advance(qint64 ms);
    // Lets closed windows go, as returning to the event loop would.
    static void flush();

    QTemporaryDir dir;
    bool ended = false; // the game has ended (its last window closed)

    // The workbook's lock and rereads wait on this instead of the computer's
    // clock: a wait passes at once and moves it on.
    struct InstantLockTime : store::LockTime {
        qint64 now = 0;
        qint64 nowMs() override { return now; }
        void waitMs(int ms) override { now += ms; }
    } lockTime;

  private:
    Game game_;
};

} // namespace shell
