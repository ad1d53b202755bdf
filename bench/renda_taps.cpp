// SPDX-License-Identifier: GPL-3.0-or-later
// How many clicks the tap game's big button absorbs, with none lost.
//
//   build/bench/renda_taps [--seconds 1] [--clicks 20000]
//
// The game runs on Qt's real timers. Each click is a press and release of the
// left button sent to the game's window, which hands it to the button under
// the pointer, as the windowing system's clicks arrive.
//
// 1. Burst: clicks as fast as the program can send them for about a second,
//    with the event loop run between groups of 100 (timers, painting); then a
//    fixed number of clicks the same way (they must fit in the ten seconds of
//    the game). The count caption must equal the number of clicks sent.
// 2. Paced: one click every 20 ms (50 per second) from a timer of the same
//    event loop, for a whole game; the score must equal the clicks made while
//    the button was enabled.

#include "BenchSupport.h"
#include "shell/CommandLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Bench : bench::GameOnRealClock {

    // Opens the game and presses スタート.
    void start() { shell::presses::mouseClick(openFreshGame().c("Command1").widget()); }
    QString count() { return tapGame().c("Label1").caption(); }
};

int burst(Bench& b, double seconds, qint64 fixedClicks) {
    int failures = 0;
    // For a while.
    {
        b.start();
        QWidget* button = b.tapGame().c("Command3").widget();
        QElapsedTimer t;
        t.start();
        qint64 sent = 0;
        while (t.nsecsElapsed() < qint64(seconds * 1e9)) {
            for (int i = 0; i < 100; ++i, ++sent)
                shell::presses::mouseClick(button);
            QCoreApplication::processEvents();
        }
        const double s = t.nsecsElapsed() / 1e9;
        const bool exact = b.count() == QString::number(sent) && b.beeper.count == sent;
        std::printf("burst %.2f s: %lld clicks, %.0f clicks/s, count caption %s, beeps %d: %s\n", s,
                    (long long)sent, sent / s, qPrintable(b.count()), b.beeper.count,
                    exact ? "exact" : "MISMATCH");
        failures += !exact;
    }
    // A fixed number, as long as the game lasts.
    {
        b.start();
        forms::Screen& screen = b.tapGame();
        QWidget* button = screen.c("Command3").widget();
        QElapsedTimer t;
        t.start();
        qint64 sent = 0;
        while (sent < fixedClicks && screen.isOpen()) {
            for (int i = 0; i < 100 && sent < fixedClicks; ++i, ++sent)
                shell::presses::mouseClick(button);
            QCoreApplication::processEvents();
        }
        const double s = t.nsecsElapsed() / 1e9;
        if (!screen.isOpen()) {
            std::printf("burst of %lld clicks: the game ended after %lld clicks (%.3f s); "
                        "use fewer --clicks\n",
                        (long long)fixedClicks, (long long)sent, s);
            ++failures;
        } else {
            const bool exact = b.count() == QString::number(sent) && b.beeper.count == sent;
            std::printf("burst of %lld clicks: %.3f s, %.0f clicks/s, count caption %s: %s\n",
                        (long long)sent, s, sent / s, qPrintable(b.count()),
                        exact ? "exact" : "MISMATCH");
            failures += !exact;
        }
    }
    b.rt().endSystem();
    return failures;
}

int paced(Bench& b) {
    b.start();
    forms::Screen& screen = b.tapGame();
    QWidget* button = screen.c("Command3").widget();
    QElapsedTimer t;
    t.start();
    int sent = 0;
    QTimer pacer;
    pacer.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    QObject::connect(&pacer, &QTimer::timeout, [&] {
        if (!screen.isOpen()) {
            loop.quit();
            return;
        }
        if (button->isEnabled()) {
            shell::presses::mouseClick(button);
            ++sent;
        }
    });
    pacer.start(20);
    loop.exec();
    const double s = t.nsecsElapsed() / 1e9;
    const qint16 score = b.shared().score;
    const bool exact = score == sent && b.beeper.count == sent;
    std::printf("paced 50 clicks/s for a whole game: %d clicks in %.2f s, score %d, beeps %d, "
                "lost %d: %s\n",
                sent, s, int(score), b.beeper.count, sent - int(score),
                exact ? "none lost" : "MISMATCH");
    b.rt().endSystem();
    return exact ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    double seconds = 1;
    qint64 clicks = 20000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::min(9.0, std::atof(argv[++i])); // within the game
        else if (!std::strcmp(argv[i], "--clicks"))
            clicks = std::atoll(argv[++i]);
    }
    QApplication app(argc, argv);
    shell::setUpApplication(app);
    Bench b;
    int failures = burst(b, seconds, clicks);
    failures += paced(b);
    return failures == 0 ? 0 : 1;
}
