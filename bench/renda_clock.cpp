// How long a tap game lasts on Qt's real timers: from the click on スタート to
// the tenth tick of the clock (the tap button goes disabled), against the ten
// seconds it should take; and to the moment the game screen closes, after the
// ranking workbook has been opened and the result screen built.
//
//   build/bench/renda_clock [--runs 3]
//
// Measured idle, with one other thread spinning (the second core busy on a
// two-core machine), and with as many spinning threads as there are cores.

#include "RendaBench.h"
#include "shell/CommandLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Notes when the tap button is disabled (the tenth tick of the clock) and
// quits the loop when the game's window is hidden (its screen closes).
class Watch : public QObject {
  public:
    Watch(QEventLoop& loop, QElapsedTimer& timer) : loop_(loop), timer_(timer) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange && clockOutNs < 0 &&
            !static_cast<QWidget*>(watched)->isEnabled())
            clockOutNs = timer_.nsecsElapsed();
        if (event->type() == QEvent::Hide && closedNs < 0 &&
            static_cast<QWidget*>(watched)->isWindow()) {
            closedNs = timer_.nsecsElapsed();
            loop_.quit();
        }
        return QObject::eventFilter(watched, event);
    }
    qint64 clockOutNs = -1;
    qint64 closedNs = -1;

  private:
    QEventLoop& loop_;
    QElapsedTimer& timer_;
};

struct Bench : bench::RendaGameOnRealClock {

    struct Length {
        double clockOutMs, closedMs;
    };

    // One game without taps.
    Length gameLength() {
        forms::Screen& screen = openFreshGame();
        QEventLoop loop;
        QElapsedTimer timer;
        Watch watch(loop, timer);
        screen.window()->installEventFilter(&watch);
        screen.c("Command3").widget()->installEventFilter(&watch);
        QWidget* start = screen.c("Command1").widget();
        timer.start();
        bench::click(start);
        loop.exec();
        game.runtime().endSystem();
        return {watch.clockOutNs / 1e6, watch.closedNs / 1e6};
    }
};

void measure(Bench& b, const char* label, int runs, int spinners) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < spinners; ++i)
        threads.emplace_back([&] {
            volatile unsigned long long x = 0;
            while (!stop.load(std::memory_order_relaxed))
                x = x + 1;
        });
    std::vector<Bench::Length> lengths;
    for (int i = 0; i < runs; ++i)
        lengths.push_back(b.gameLength());
    stop = true;
    for (std::thread& t : threads)
        t.join();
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
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::atoi(argv[++i]);
    QApplication app(argc, argv);
    shell::setUpApplication(app);
    Bench b;
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    std::printf("from スタート to the tenth tick of the clock (target 10000 ms) and to the "
                "screen closing; %d cores\n",
                cores);
    measure(b, "idle", runs, 0);
    measure(b, "one other thread spinning", runs, 1);
    char label[64];
    std::snprintf(label, sizeof label, "%d threads spinning", cores);
    measure(b, label, runs, cores);
    return 0;
}
