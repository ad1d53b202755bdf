// SPDX-License-Identifier: GPL-3.0-or-later
// The arena and its entrance on Qt's real timers, against their designs:
// READY → GO! (2000 ms), GO! → the opponent on stage (600 ms), the special move
// from the press to the blow (2100 ms: eleven flashes of 100 ms, then 1000 ms)
// and the banner's speed (100 twips every 70 ms); then the CPU used per second
// of a bout that is played without pause, and the peak memory with the care
// screen, the entrance and the arena open together.
//
//   build/bench/ikusei_arena [--runs 3] [--seconds 10]
//
// The timings are taken idle, with one other thread spinning (the second
// core busy on a two-core machine), and with as many spinning threads as
// there are cores.

#include "BenchSupport.h"
#include "forms/QtServices.h"
#include "forms/Random.h"
#include "forms/TestServices.h"
#include "shell/CommandLine.h"
#include "shell/Game.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Qt's clock, with a look at the screens after every tick.
class WatchedClock : public forms::Clock {
  public:
    std::unique_ptr<forms::TimerDriver> createTimer(std::function<void()> onTick) override {
        return real_.createTimer([this, tick = std::move(onTick)] {
            tick();
            if (afterTick)
                afterTick();
        });
    }
    qint64 nowMs() const override { return real_.nowMs(); }
    std::function<void()> afterTick;

  private:
    forms::QtClock real_;
};

struct Bench {
    QTemporaryDir dir;
    WatchedClock clock;
    forms::ScriptedBoxes boxes;
    forms::CountingBeeper beeper;
    forms::Random random{1, [] { return quint64(QDateTime::currentMSecsSinceEpoch()); }};
    shell::Game game{{clock, boxes, beeper, random}, dir.filePath(QStringLiteral("r.xlsx"))};

    Bench() {
        game.runtime().setOnEnd([] {});
    }

    forms::Control& c(const char* screen, const char* name) {
        return game.runtime().screen(QString::fromLatin1(screen)).c(name);
    }
    void press(const char* screen, const char* name) {
        shell::presses::mouseClick(c(screen, name).widget());
    }
    // Runs the event loop until done() holds after a tick, or for ms at most.
    void runUntil(const std::function<bool()>& done, int ms) {
        QEventLoop loop;
        clock.afterTick = [&] {
            if (done())
                loop.quit();
        };
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        clock.afterTick = nullptr;
    }
    // The arena stacked over the care screen and the entrance, as a player
    // opens it, against the strongest opponent with a monster that lasts.
    void openArena() {
        auto& rt = game.runtime();
        rt.endSystem();
        rt.open(QStringLiteral("ikusei1"));
        press("ikusei1", "Command7");
        press("ikuseitute", "Option4");
        game.shared().myhpp = 30000;
        game.shared().myhack = 1;
        QCoreApplication::processEvents();
        press("ikuseitute", "Command2");
    }

    struct Timings {
        double readyToGo, goToStage, special, bannerTwipsPerS;
    };

    Timings run() {
        Timings t{};
        QElapsedTimer timer;
        timer.start();
        openArena();
        const qint64 opened = timer.nsecsElapsed();
        runUntil([&] { return c("ikuseitougi", "Label3").caption().endsWith(u"GO!"); }, 5000);
        const qint64 go = timer.nsecsElapsed();
        runUntil([&] { return c("ikuseitougi", "Command2").enabled(); }, 5000);
        const qint64 stage = timer.nsecsElapsed();
        t.readyToGo = (go - opened) / 1e6;
        t.goToStage = (stage - go) / 1e6;

        const QString before = c("ikuseitougi", "Label9").caption();
        const qint64 pressed = timer.nsecsElapsed();
        press("ikuseitougi", "Command2");
        runUntil([&] { return c("ikuseitougi", "Label9").caption() != before; }, 5000);
        t.special = (timer.nsecsElapsed() - pressed) / 1e6;

        // The banner, over three seconds.
        game.runtime().close(game.runtime().screen(QStringLiteral("ikuseitougi")));
        runUntil([] { return true; }, 1000); // one tick of any timer
        // Only the banner's timer runs now: each tick moves it 100 twips
        // (the one that wraps it too). The speed is taken between the first
        // and the last tick seen.
        int ticks = 0;
        qint64 first = 0, last = 0;
        runUntil(
            [&] {
                last = timer.nsecsElapsed();
                if (ticks++ == 0)
                    first = last;
                return false;
            },
            3000);
        t.bannerTwipsPerS = ticks > 1 ? (ticks - 1) * 100 / ((last - first) / 1e9) : 0;
        game.runtime().endSystem();
        return t;
    }
};

void measure(Bench& b, const char* label, int runs, int spinners) {
    bench::SpinningThreads load(spinners);
    std::printf("%s\n", label);
    for (int i = 0; i < runs; ++i) {
        const Bench::Timings t = b.run();
        std::printf("  READY→GO! %7.1f ms (2000)   GO!→stage %6.1f ms (600)   必殺→blow %7.1f ms "
                    "(2100)   banner %6.0f twips/s (%.0f)\n",
                    t.readyToGo, t.goToStage, t.special, t.bannerTwipsPerS, 100 / 0.070);
        std::fflush(stdout);
    }
}

// A bout played without pause for `seconds`: 攻撃 and 必殺 in turn whenever
// the buttons wake. Returns the CPU milliseconds used per second.
double boutCpu(Bench& b, int seconds) {
    b.openArena();
    const double start = bench::cpuMs();
    QElapsedTimer timer;
    timer.start();
    bool special = false;
    b.runUntil(
        [&] {
            if (b.c("ikuseitougi", "Command1").enabled()) {
                b.press("ikuseitougi", special ? "Command2" : "Command1");
                special = !special;
            }
            return false;
        },
        seconds * 1000);
    const double perSecond = (bench::cpuMs() - start) / (timer.nsecsElapsed() / 1e9);
    return perSecond;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = bench::intOption(argc, argv, "--runs", 3);
    const int seconds = bench::intOption(argc, argv, "--seconds", 10);
    QApplication app(argc, argv);
    shell::setUpApplication(app);
    const long baseKb = bench::peakKb();
    Bench b;
    std::printf("the arena on Qt's timers (design values in brackets); %d cores\n", bench::cores());
    bench::underEachLoad(
        [&](const char* label, int spinners) { measure(b, label, runs, spinners); });
    const double cpu = boutCpu(b, seconds);
    std::printf("a bout played without pause for %d s: %.2f ms CPU per second\n", seconds, cpu);
    std::printf("peak RSS with the care screen, the entrance and the arena open: %.1f MiB "
                "(%.1f MiB before any screen)\n",
                bench::peakKb() / 1024.0, baseKb / 1024.0);
    return 0;
}
