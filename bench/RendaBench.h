#pragma once
// What the rapid-tap benchmarks share: the game on Qt's real clock (boxes
// answered by script, beeps counted) and a click delivered the way a mouse's
// is, through the window.

#include "forms/QtServices.h"
#include "forms/Random.h"
#include "forms/TestServices.h"
#include "shell/Game.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

namespace bench {

// A press and release at the middle of `target`, delivered through its window.
inline void click(QWidget* target) {
    QWidget* top = target->window();
    const QPointF at = target->mapTo(top, target->rect().center());
    const QPointF global = target->mapToGlobal(target->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(top->windowHandle(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(top->windowHandle(), &release);
}

struct RendaGameOnRealClock {
    QTemporaryDir dir;
    forms::QtClock clock;
    forms::ScriptedBoxes boxes;
    forms::CountingBeeper beeper;
    forms::Random random{1, [] { return quint64(0); }};
    shell::Game game{{clock, boxes, beeper, random}, dir.filePath(QStringLiteral("ranking.xlsx"))};

    RendaGameOnRealClock() {
        game.runtime().setOnEnd([] {});
    }

    forms::Screen& tapGame() { return game.runtime().screen(QStringLiteral("rendamain")); }

    // Closes whatever is open and opens a fresh game, laid out and waiting.
    forms::Screen& openFreshGame() {
        game.runtime().endSystem();
        beeper.count = 0;
        game.runtime().open(QStringLiteral("rendamain"));
        QCoreApplication::processEvents();
        return tapGame();
    }
};

} // namespace bench
