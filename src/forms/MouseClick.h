// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A player's left click sent straight to a widget as synthetic events: what
// the program's snapshots of moments of play and the tests' presses share.

#include <QEvent>
#include <QPoint>

class QWidget;

namespace forms {

// Where a click lands: the middle, or for an option button its round mark,
// which is where Qt takes clicks.
QPoint clickPoint(const QWidget* w);
// The left button pressed (MouseButtonPress) or let go (MouseButtonRelease).
void sendMouse(QWidget* w, QEvent::Type type);
// Pressed and let go.
void sendMouseClick(QWidget* w);

} // namespace forms
