#pragma once
// Pictures of every screen at its design state, for the README and for
// looking at the screens without playing.

#include <QString>

#include <QPixmap>

class QWidget;

namespace shell {

// A picture of a screen's window as it would look on screen.
QPixmap grabScreen(QWidget* window);

// Writes DIR/NAME.png for every screen, after its load handler, with a scratch
// ranking workbook and answered boxes: nothing of the player's is touched and
// no window or box is shown. Returns the number of pictures written, or -1.
int writeSnapshots(const QString& dir);

} // namespace shell
