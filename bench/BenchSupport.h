// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the benchmarks share: the game on Qt's real clock, CPU time and
// peak memory, medians, a load on the other cores and option parsing.

#include "forms/QtServices.h"
#include "shell/ScriptedGame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace bench {

// The game on Qt's real timers, its boxes answered by script and beeps counted.
struct RealClock {
    forms::QtClock realClock;
};
struct GameOnRealClock : RealClock, shell::ScriptedGame {
    GameOnRealClock() : ScriptedGame({}, /*showWindows=*/true, &realClock) {}

    forms::Screen& tapGame() { return rt().screen(QStringLiteral("rendamain")); }

    // Closes whatever is open and opens a fresh game, laid out and waiting.
    forms::Screen& openFreshGame() {
        rt().endSystem();
        beeper.count = 0;
        rt().open(QStringLiteral("rendamain"));
        QCoreApplication::processEvents();
        return tapGame();
    }
};

// Times a game's end: a watched control going disabled, then its window hiding (quits `loop`).
class GameEndWatch : public QObject {
  public:
    GameEndWatch(QEventLoop& loop, QElapsedTimer& timer) : loop_(loop), timer_(timer) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange && disabledNs < 0 &&
            !static_cast<QWidget*>(watched)->isEnabled())
            disabledNs = timer_.nsecsElapsed();
        if (event->type() == QEvent::Hide && closedNs < 0 &&
            static_cast<QWidget*>(watched)->isWindow()) {
            closedNs = timer_.nsecsElapsed();
            loop_.quit();
        }
        return QObject::eventFilter(watched, event);
    }
    qint64 disabledNs = -1;
    qint64 closedNs = -1;

  private:
    QEventLoop& loop_;
    QElapsedTimer& timer_;
};

// This process's user and system CPU time so far, in ms: a screen's cost to the machine.
inline double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// This process's peak resident memory so far, in KiB, as the kernel counts it.
inline long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The middle sample (upper of an even count): steadier than a mean when a run is disturbed.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// `count` threads busy until destroyed: how the timers hold up on a loaded machine.
class SpinningThreads {
  public:
    explicit SpinningThreads(int count) {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                volatile unsigned long long x = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    x = x + 1;
            });
    }
    ~SpinningThreads() {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }
    SpinningThreads(const SpinningThreads&) = delete;
    SpinningThreads& operator=(const SpinningThreads&) = delete;

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// The number of cores (at least one): the heaviest load spins a thread on each.
inline int cores() {
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// The timing benchmarks' three loads: idle, one other core busy, every core busy.
inline void underEachLoad(const std::function<void(const char*, int)>& measure) {
    measure("idle", 0);
    measure("one other thread spinning", 1);
    char label[64];
    std::snprintf(label, sizeof label, "%d threads spinning", cores());
    measure(label, cores());
}

// The whole number after `name` on the command line (the last one given), or `fallback`.
inline int intOption(int argc, char** argv, const char* name, int fallback) {
    int value = fallback;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], name))
            value = std::atoi(argv[++i]);
    return value;
}

} // namespace bench
