// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures of every screen at its design state, and of a few moments of play,
// for the README, the software centres and for looking at the screens without
// playing.

#include <QString>

#include <QPixmap>

class QWidget;

namespace shell {

// A picture of a screen's window as it would look on screen, at the
// display's scale (QT_SCALE_FACTOR=2 gives twice the pixels).
QPixmap grabScreen(QWidget* window);

struct SnapshotResult {
    int written = 0;
    QString error; // why a picture could not be written; empty on success
};

// Writes DIR/NAME.png for every screen, after its load handler, and
// DIR/NAME-MOMENT.png for moments of play (a mole game under way, the slot
// reels spinning, a bout in the arena, a filled ranking board), with a
// scratch ranking workbook, answered boxes and a virtual clock: nothing of
// the player's is touched and no window or box is shown.
SnapshotResult writeSnapshots(const QString& dir);

} // namespace shell
