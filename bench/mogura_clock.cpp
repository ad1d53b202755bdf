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

#include "RendaBench.h"
#include "shell/CommandLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Notes when hole 0 is disabled (the end of the game) and quits the loop when
// the field's window is hidden (its screen closes).
class Watch : public QObject {
  public:
    Watch(QEventLoop& loop, QElapsedTimer& timer) : loop_(loop), timer_(timer) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange && endNs < 0 &&
            !static_cast<QWidget*>(watched)->isEnabled())
            endNs = timer_.nsecsElapsed();
        if (event->type() == QEvent::Hide && closedNs < 0 &&
            static_cast<QWidget*>(watched)->isWindow()) {
            closedNs = timer_.nsecsElapsed();
            loop_.quit();
        }
        return QObject::eventFilter(watched, event);
    }
    qint64 endNs = -1;
    qint64 closedNs = -1;

  private:
    QEventLoop& loop_;
    QElapsedTimer& timer_;
};

struct Bench : bench::RendaGameOnRealClock {
    struct Length {
        double endMs, closedMs;
    };

    // One game in which nobody hits anything.
    Length gameLength() {
        game.runtime().endSystem();
        game.runtime().open(QStringLiteral("moguramain"));
        QCoreApplication::processEvents();
        forms::Screen& field = game.runtime().screen(QStringLiteral("moguramain"));
        QEventLoop loop;
        QElapsedTimer timer;
        Watch watch(loop, timer);
        field.window()->installEventFilter(&watch);
        field.c("Image1", 0).widget()->installEventFilter(&watch);
        timer.start();
        bench::click(field.c("Command1").widget());
        loop.exec();
        game.runtime().endSystem();
        return {watch.endNs / 1e6, watch.closedNs / 1e6};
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
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::atoi(argv[++i]);
    QApplication app(argc, argv);
    shell::setUpApplication(app);
    Bench b;
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    std::printf("from 開始 to the end of the game (target 20000 ms) and to the field closing; "
                "%d cores\n",
                cores);
    measure(b, "idle", runs, 0);
    measure(b, "one other thread spinning", runs, 1);
    char label[64];
    std::snprintf(label, sizeof label, "%d threads spinning", cores);
    measure(b, label, runs, cores);
    return 0;
}
