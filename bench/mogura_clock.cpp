// SPDX-License-Identifier: GPL-3.0-or-later
// How long a whack-a-mole game lasts on Qt's real timers: from the click on
// 開始 to the end of the game (the holes go disabled), against the twenty
// seconds it should take, with the six kinds and the blink running; and to
// the moment the field closes, after the ranking workbook has been opened and
// the result screen built.
//
//   build/bench/mogura_clock [--runs 3]
//
// Measured idle, with one other thread spinning (the second core busy on a
// two-core machine), and with as many spinning threads as there are cores.

#include "BenchSupport.h"
#include "shell/CommandLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Bench : bench::GameOnRealClock {
    struct Length {
        double endMs, closedMs;
    };

    // One game in which nobody hits anything.
    Length gameLength() {
        rt().endSystem();
        rt().open(QStringLiteral("moguramain"));
        QCoreApplication::processEvents();
        forms::Screen& field = rt().screen(QStringLiteral("moguramain"));
        QEventLoop loop;
        QElapsedTimer timer;
        bench::GameEndWatch watch(loop, timer);
        field.window()->installEventFilter(&watch);
        field.c("Image1", 0).widget()->installEventFilter(&watch); // off at the end
        timer.start();
        shell::presses::mouseClick(field.c("Command1").widget());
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
        const double error = (l.endMs - 20000.0) / 200.0; // percent of 20 s
        worst = std::max(worst, std::abs(error));
        std::printf("  game over at %9.2f ms (%+.3f%%), field closed at %9.2f ms\n", l.endMs, error,
                    l.closedMs);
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
    std::printf("from 開始 to the end of the game (target 20000 ms) and to the field closing; "
                "%d cores\n",
                bench::cores());
    bench::underEachLoad(
        [&](const char* label, int spinners) { measure(b, label, runs, spinners); });
    return 0;
}
