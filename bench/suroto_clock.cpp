// SPDX-License-Identifier: GPL-3.0-or-later
// How the slot machine keeps time on Qt's real timers: from the click on
// START to the STOP buttons waking (the release, due after 1000 ms), and from
// START to the end of a game on the 31st tick of the clock (due after
// 31000 ms; the machine's window closes within that tick, after the ranking
// workbook is opened and the result screen built).
//
//   build/bench/suroto_clock [--releases 10] [--games 1]
//
// Measured idle, with one other thread spinning (the second core busy on a
// two-core machine), and with as many spinning threads as there are cores.

#include "BenchSupport.h"
#include "shell/CommandLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Notes when the first STOP button is enabled and when the machine's window
// is hidden; quits the loop at the event asked for.
class Watch : public QObject {
  public:
    Watch(QEventLoop& loop, QElapsedTimer& timer, bool untilClosed)
        : loop_(loop), timer_(timer), untilClosed_(untilClosed) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::EnabledChange && releasedNs < 0 && w->isEnabled()) {
            releasedNs = timer_.nsecsElapsed();
            if (!untilClosed_)
                loop_.quit();
        }
        if (event->type() == QEvent::Hide && closedNs < 0 && w->isWindow()) {
            closedNs = timer_.nsecsElapsed();
            loop_.quit();
        }
        return QObject::eventFilter(watched, event);
    }
    qint64 releasedNs = -1;
    qint64 closedNs = -1;

  private:
    QEventLoop& loop_;
    QElapsedTimer& timer_;
    bool untilClosed_;
};

struct Bench : bench::GameOnRealClock {
    struct Run {
        double releaseMs, closedMs;
    };

    // One START on a fresh machine; with a whole game, until its window closes.
    Run play(bool wholeGame) {
        rt().endSystem();
        rt().open(QStringLiteral("surotomain"));
        QCoreApplication::processEvents();
        forms::Screen& machine = rt().screen(QStringLiteral("surotomain"));
        QEventLoop loop;
        QElapsedTimer timer;
        Watch watch(loop, timer, wholeGame);
        machine.window()->installEventFilter(&watch);
        machine.c("Command1").widget()->installEventFilter(&watch);
        QWidget* start = machine.c("Command4").widget();
        timer.start();
        shell::presses::mouseClick(start);
        QTimer::singleShot(40'000, &loop, &QEventLoop::quit); // never hangs
        loop.exec();
        rt().endSystem();
        return {watch.releasedNs / 1e6, watch.closedNs / 1e6};
    }
};

void measure(Bench& b, const char* label, int releases, int games, int spinners) {
    std::vector<double> release;
    std::vector<double> game;
    {
        bench::SpinningThreads load(spinners);
        for (int i = 0; i < releases; ++i)
            release.push_back(b.play(false).releaseMs);
        for (int i = 0; i < games; ++i) {
            const Bench::Run r = b.play(true);
            release.push_back(r.releaseMs);
            game.push_back(r.closedMs);
        }
    }

    std::sort(release.begin(), release.end());
    double worst = 0;
    for (double ms : release)
        worst = std::max(worst, std::abs(ms - 1000.0) / 10.0);
    std::printf("%s\n", label);
    if (!release.empty())
        std::printf("  release (target 1000 ms), %zu runs: min %.2f  median %.2f  max %.2f ms; "
                    "worst |error| %.3f%%\n",
                    release.size(), release.front(), release[release.size() / 2], release.back(),
                    worst);
    for (double ms : game)
        std::printf("  game (target 31000 ms): closed at %.2f ms (%+.3f%%)\n", ms,
                    (ms - 31000.0) / 310.0);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int releases = bench::intOption(argc, argv, "--releases", 10);
    const int games = bench::intOption(argc, argv, "--games", 1);
    QApplication app(argc, argv);
    shell::setUpApplication(app);
    Bench b;
    std::printf("slot machine on the real clock; %d cores\n", bench::cores());
    bench::underEachLoad(
        [&](const char* label, int spinners) { measure(b, label, releases, games, spinners); });
    return 0;
}
