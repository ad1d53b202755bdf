// SPDX-License-Identifier: GPL-3.0-or-later
// How long a tap game lasts on Qt's real timers: from the click on スタート to
// the tenth tick of the clock (the tap button goes disabled), against the ten
// seconds it should take; and to the moment the game screen closes, after the
// ranking workbook has been opened and the result screen built.
//
//   build/bench/renda_clock [--runs 3]
//
// Measured idle, with one other thread spinning (the second core busy on a
// two-core machine), and with as many spinning threads as there are cores.

#include "BenchSupport.h"
#include "shell/CommandLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Bench : bench::GameOnRealClock {

    struct Length {
        double clockOutMs, closedMs;
    };

    // One game without taps.
    Length gameLength() {
        forms::Screen& screen = openFreshGame();
        QEventLoop loop;
        QElapsedTimer timer;
        bench::GameEndWatch watch(loop, timer);
        screen.window()->installEventFilter(&watch);
        screen.c("Command3").widget()->installEventFilter(&watch); // off at the tenth tick
        QWidget* start = screen.c("Command1").widget();
        timer.start();
        shell::presses::mouseClick(start);
        loop.exec();
        rt().endSystem();
        return {watch.disabledNs / 1e6, watch.closedNs / 1e6};
    }
};

void measure(Bench& b, const char* label, int runs, int spinners) {
    std::vector<Bench::Length> lengths;
    {
        bench::SpinningThreads load(spinners);
        for (int i = 0; i < runs; ++i)
            lengths.push_back(b.gameLength());
    }
    double worst = 0;
    std::printf("%s\n", label);
    for (const Bench::Length& l : lengths) {
        const double error = (l.clockOutMs - 10000.0) / 100.0; // percent of 10 s
        worst = std::max(worst, std::abs(error));
        std::printf("  clock out at %9.2f ms (%+.3f%%), screen closed at %9.2f ms\n", l.clockOutMs,
                    error, l.closedMs);
    }
    std::printf("  worst |error| of the clock %.3f%%\n", worst);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = bench::intOption(argc, argv, "--runs", 3);
    QApplication app(argc, argv);
    shell::setUpApplication(app);
    Bench b;
    std::printf("from スタート to the tenth tick of the clock (target 10000 ms) and to the "
                "screen closing; %d cores\n",
                bench::cores());
    bench::underEachLoad(
        [&](const char* label, int spinners) { measure(b, label, runs, spinners); });
    return 0;
}
