// SPDX-License-Identifier: GPL-3.0-or-later
// CPU and peak memory of the slot machine while its three reels spin, side by
// side with the idle main menu measured the same way.
//
//   xvfb-run -a build/bench/suroto_reels [--runs 5] [--seconds 5]
//
// Each run starts this program again as a child. The menu is measured from
// its first paint; the machine gets a click on START at its first paint and
// is measured from 1.5 s later (the STOP buttons are awake by then, and no
// reel is ever stopped), for at most 25 s so that the game's clock never
// runs out during the measurement.

#include "BenchSupport.h"
#include "forms/QtServices.h"
#include "forms/Random.h"
#include "shell/CommandLine.h"
#include "shell/Game.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// At the first paint of the window: optionally clicks START, waits, then
// measures the CPU used over `seconds`.
class Probe : public QObject {
  public:
    Probe(int seconds, QWidget* start, std::function<bool()> spinning)
        : seconds_(seconds), start_(start), spinning_(std::move(spinning)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, this, [this] {
                if (start_)
                    shell::presses::mouseClick(start_);
                QTimer::singleShot(start_ ? 1500 : 0, this, [this] { measure(); });
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void measure() {
        const double from = bench::cpuMs();
        QTimer::singleShot(seconds_ * 1000, this, [=, this] {
            std::printf("cpu_ms_per_s=%.3f peak_kb=%ld spinning=%d\n",
                        (bench::cpuMs() - from) / seconds_, bench::peakKb(), int(spinning_()));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }
    int seconds_;
    QWidget* start_;
    std::function<bool()> spinning_;
    bool seen_ = false;
};

int child(int argc, char** argv, bool reels, int seconds) {
    QApplication app(argc, argv);
    shell::setUpApplication(app);
    QTemporaryDir scratch;
    forms::QtClock clock;
    forms::QtBoxes boxes;
    forms::QtBeeper beeper;
    forms::Random random(1, [] { return quint64(2); });
    shell::Game game(forms::Services{clock, boxes, beeper, random},
                     scratch.filePath(QStringLiteral("r.xlsx")));
    const QString name = reels ? QStringLiteral("surotomain") : QStringLiteral("main");
    game.runtime().open(name);
    forms::Screen& screen = game.runtime().screen(name);
    // All three reel timers still running at the end of the measurement.
    const auto spinning = [&] {
        return reels && screen.isOpen() && screen.timer("Timer2").enabled() &&
               screen.timer("Timer3").enabled() && screen.timer("Timer4").enabled();
    };
    Probe probe(seconds, reels ? screen.c("Command4").widget() : nullptr, spinning);
    screen.window()->installEventFilter(&probe);
    return app.exec();
}

struct Sample {
    double cpuPerS, peakMb;
    bool spinning;
};

Sample runChild(const QString& self, const QString& kind, int seconds) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(self, {QStringLiteral("--child"), kind, QString::number(seconds)});
    p.waitForFinished(-1);
    double cpu = 0;
    long kb = 0;
    int spinning = 0;
    std::sscanf(p.readAllStandardOutput().constData(), "cpu_ms_per_s=%lf peak_kb=%ld spinning=%d",
                &cpu, &kb, &spinning);
    return {cpu, kb / 1024.0, spinning != 0};
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && QByteArray(argv[1]) == "--child")
        return child(argc, argv, QByteArray(argv[2]) == "reels",
                     std::clamp(std::atoi(argv[3]), 1, 25));

    const int runs = bench::intOption(argc, argv, "--runs", 5);
    const int seconds = std::clamp(bench::intOption(argc, argv, "--seconds", 5), 1, 25);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "runs " << runs << ", " << seconds << " s each, platform "
        << (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qgetenv("QT_QPA_PLATFORM") : "default")
        << "; medians\n";
    out << "screen                               CPU (ms per s)   peak RSS (MiB)\n";
    for (const char* kind : {"menu", "reels"}) {
        std::vector<double> cpu, peak;
        int spun = 0;
        for (int i = 0; i < runs; ++i) {
            const Sample s = runChild(QCoreApplication::applicationFilePath(),
                                      QString::fromLatin1(kind), seconds);
            cpu.push_back(s.cpuPerS);
            peak.push_back(s.peakMb);
            spun += s.spinning ? 1 : 0;
        }
        if (QByteArray(kind) == "reels" && spun != runs)
            out << "(the reels were spinning at the end of only " << spun << " of " << runs
                << " runs)\n";
        out << QStringLiteral("%1 %2 %3\n")
                   .arg(QString::fromLatin1(QByteArray(kind) == "menu"
                                                ? "main menu, idle"
                                                : "slot machine, three reels spinning"),
                        -36)
                   .arg(bench::median(cpu), 15, 'f', 2)
                   .arg(bench::median(peak), 16, 'f', 1);
        out.flush();
    }
    return 0;
}
