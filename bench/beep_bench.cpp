// SPDX-License-Identifier: GPL-3.0-or-later
// What one beep costs the interface thread: the time beep() takes to return,
// for beeps spaced like fast clicks (50 a second), after the sound context
// has opened. Also says which way the beep sounded (event sound or X bell).
//
//   xvfb-run -a build/bench/beep_bench [--beeps 200]
//
// With a sound server (PulseAudio or PipeWire's pulse) the beeps are the
// desktop's "bell" event; without one, the X bell.

#include "BenchSupport.h"
#include "forms/QtServices.h"
#include "shell/CommandLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char** argv) {
    const int beeps = std::max(1, bench::intOption(argc, argv, "--beeps", 200));
    QApplication app(argc, argv);
    shell::setUpApplication(app);

    forms::QtBeeper beeper;
    QElapsedTimer opening;
    opening.start();
    beeper.openNow();
    while (beeper.path() == forms::QtBeeper::Path::Opening && opening.elapsed() < 10000)
        spin(5);
    const double openMs = double(opening.nsecsElapsed()) / 1e6;
    for (int i = 0; i < 5; ++i) { // the first plays may settle which way the beep goes
        beeper.beep();
        spin(20);
    }
    const char* path = beeper.path() == forms::QtBeeper::Path::EventSound ? "event sound \"bell\""
                       : beeper.path() == forms::QtBeeper::Path::XBell    ? "X bell"
                                                                          : "still opening";
    std::vector<double> us;
    for (int i = 0; i < beeps; ++i) {
        const auto start = std::chrono::steady_clock::now();
        beeper.beep();
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        spin(20);
    }
    std::printf("beep via %s (context ready after %.1f ms, off the interface thread)\n", path,
                openMs);
    std::printf(
        "interface thread per beep over %d beeps: median %.1f us, p99 %.1f us, max %.1f us\n",
        beeps, percentile(us, 0.5), percentile(us, 0.99), percentile(us, 1.0));
    return 0;
}
