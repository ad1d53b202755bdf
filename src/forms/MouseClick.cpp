// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/MouseClick.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QRadioButton>

#include <algorithm>

namespace forms {

QPoint clickPoint(const QWidget* w) {
    // Eight pixels in from the left edge, or half the width if that is less: a button 10 wide
    // gives 5.
    if (qobject_cast<const QRadioButton*>(w))
        return {std::min(8, w->width() / 2), w->height() / 2};
    return w->rect().center();
}

void sendMouse(QWidget* w, QEvent::Type type) {
    const QPointF at = clickPoint(w);
    const bool down = type == QEvent::MouseButtonPress;
    // The buttons argument is the state after the event, so a release reports none held.
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    // Handlers have run by the time this returns, so the event can live on the stack.
    QCoreApplication::sendEvent(w, &event);
}

void sendMouseClick(QWidget* w) {
    sendMouse(w, QEvent::MouseButtonPress);
    sendMouse(w, QEvent::MouseButtonRelease);
}

} // namespace forms
