// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ScriptedGame.h"

#include "forms/MouseClick.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimerEvent>
#include <QWidget>

namespace shell {

namespace presses {

// Drives a whole game from code. The press helpers build Qt events and deliver them straight to a
// widget, while ScriptedGame wraps a Game running on scripted services. A scripted click first
// checks that the screen is open and the control visible and enabled, then sends the mouse events
// and flushes deferred deletions, so that windows waiting to be deleted are gone before the caller
// looks. Advancing the clock ends with the same flush.
void mouseDown(QWidget* w) {
    forms::sendMouse(w, QEvent::MouseButtonPress);
}

void mouseUp(QWidget* w) {
    forms::sendMouse(w, QEvent::MouseButtonRelease);
}

void mouseClick(QWidget* w) {
    forms::sendMouseClick(w);
}

void key(QWidget* w, QEvent::Type type, int key) {
    QKeyEvent event(type, key, Qt::NoModifier,
                    key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QCoreApplication::sendEvent(w, &event);
}

void keyClick(QWidget* w) {
    key(w, QEvent::KeyPress);
    key(w, QEvent::KeyRelease);
}

bool accessibleAction(QWidget* w, int which) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    QAccessibleActionInterface* actions = a ? a->actionInterface() : nullptr;
    if (!actions || actions->actionNames().isEmpty())
        return false;
    const QStringList names = actions->actionNames();
    // The modulo wraps an index past the end: with two actions, 3 runs the second.
    actions->doAction(names.at(which % names.size()));
    return true;
}

void landAnimatedClicks(QWidget* w) {
    if (!qobject_cast<QAbstractButton*>(w))
        return;
    // registeredTimers returns a list of its own, so a handler that stops its timer does not
    // disturb the loop.
    for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(w)) {
        QTimerEvent event(timer.timerId);
        QCoreApplication::sendEvent(w, &event);
    }
}

void accessiblePress(QWidget* w) {
    accessibleAction(w);
    landAnimatedClicks(w);
}

} // namespace presses

// The parameter hides the inherited clock, hence this->clock. game_ is declared after dir and
// lockTime, so both exist before it is built and outlive it.
ScriptedGame::ScriptedGame(QString rankingPath, bool showWindows, forms::Clock* clock)
    : game_({clock ? *clock : this->clock, boxes, beeper, random},
            rankingPath.isEmpty() ? dir.filePath(QStringLiteral("ランキング.xlsx")) : rankingPath,
            showWindows, /*lockWaitMs=*/0) {
    game_.runtime().setOnEnd([this] { ended = true; });
    // A scripted game keeps what it cannot save beside its own workbook,
    // never among the player's kept entries.
    game_.rankings().setKeptFolder(dir.filePath(QStringLiteral("kept")));
    game_.rankings().setLockTime(lockTime);
}

ScriptedGame::~ScriptedGame() {
    // Runs before the members are destroyed, so widgets awaiting deletion go while game_ still
    // exists.
    flush();
}

forms::Control& ScriptedGame::c(const char* screenName, const char* control, int index) {
    return screen(screenName).c(control, index);
}

QStringList ScriptedGame::openScreens() {
    QStringList names;
    for (forms::Screen* s : rt().openScreens())
        names << s->name();
    return names;
}

bool ScriptedGame::clickable(const char* screenName, const char* control, int index) {
    // Tested first, so that a closed screen answers false without a control lookup.
    if (!isOpen(screenName))
        return false;
    const forms::Control& target = c(screenName, control, index);
    return target.visible() && target.enabled();
}

void ScriptedGame::click(const char* screenName, const char* control, int index) {
    if (!clickable(screenName, control, index))
        return;
    presses::mouseClick(c(screenName, control, index).widget());
    flush();
}

void ScriptedGame::advance(qint64 ms) {
    clock.advance(ms);
    flush();
}

void ScriptedGame::flush() {
    // The null receiver means every object, but only deferred deletions are delivered; other
    // posted events stay queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace shell
