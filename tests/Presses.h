// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ways a control can be pressed from outside the game, each sent straight
// to the widget as synthetic events and assistive technology do, past any
// modal box: the mouse (press and release apart), the keyboard, and the
// accessible action a screen reader runs.

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimerEvent>
#include <QWidget>

namespace presses {

// Where a press lands: the middle, or for an option button its round mark,
// which is where Qt takes clicks.
inline QPoint target(const QWidget* w) {
    if (qobject_cast<const QRadioButton*>(w))
        return {std::min(8, w->width() / 2), w->height() / 2};
    return w->rect().center();
}

inline void mouse(QWidget* w, QEvent::Type type) {
    const QPointF at = target(w);
    const bool down = type == QEvent::MouseButtonPress;
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}
inline void mouseDown(QWidget* w) {
    mouse(w, QEvent::MouseButtonPress);
}
inline void mouseUp(QWidget* w) {
    mouse(w, QEvent::MouseButtonRelease);
}
inline void mouseClick(QWidget* w) {
    mouseDown(w);
    mouseUp(w);
}

inline void key(QWidget* w, QEvent::Type type, int key = Qt::Key_Space) {
    QKeyEvent event(type, key, Qt::NoModifier,
                    key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QCoreApplication::sendEvent(w, &event);
}
// The space bar pressed and let go on the control: a button's keyboard click.
inline void keyClick(QWidget* w) {
    key(w, QEvent::KeyPress);
    key(w, QEvent::KeyRelease);
}

// Runs the control's accessible action (a button's "Press", an option
// button's "Toggle"), as AT-SPI doAction does; false if it has none.
inline bool accessibleAction(QWidget* w, int which = 0) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    QAccessibleActionInterface* actions = a ? a->actionInterface() : nullptr;
    if (!actions || actions->actionNames().isEmpty())
        return false;
    const QStringList names = actions->actionNames();
    actions->doAction(names.at(which % names.size()));
    return true;
}

// An accessible press of a button is an animated click: down now, clicked a
// moment later from a timer. This sends those timers' events at once, as the
// event loop would a moment later.
inline void landAnimatedClicks(QWidget* w) {
    if (!qobject_cast<QAbstractButton*>(w))
        return;
    for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(w)) {
        QTimerEvent event(timer.timerId);
        QCoreApplication::sendEvent(w, &event);
    }
}
// A screen reader's press, landed.
inline void accessiblePress(QWidget* w) {
    accessibleAction(w);
    landAnimatedClicks(w);
}

} // namespace presses
