// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, idle CPU and peak memory of the animated main menu, side by side
// with a bare Qt window of the same size showing Japanese text, measured the
// same way in the same run.
//
//   xvfb-run -a build/bench/menu_bench [--runs 5] [--seconds 5]
//
// Each run starts this program again as a child, so start-up counts from the
// moment the process is spawned to the end of the window's first painted frame.

#include "BenchSupport.h"
#include "forms/QtServices.h"
#include "forms/Random.h"
#include "shell/CommandLine.h"
#include "shell/Game.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

qint64 monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reports the first paint of a window, then measures the CPU used while idle.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(int seconds) : seconds_(seconds) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // The window paints first, then its controls, in one frame: the
            // frame is complete when control is back in the event loop.
            QTimer::singleShot(0, this, [this] { idleFrom(monotonicNs()); });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void idleFrom(qint64 paintedAt) {
        const double cpuStart = bench::cpuMs(); // also the processor time the start-up took
        QTimer::singleShot(seconds_ * 1000, this, [=, this] {
            const double perSecond = (bench::cpuMs() - cpuStart) / seconds_;
            std::printf("first_paint_ns=%lld startup_cpu_ms=%.3f cpu_ms_per_s=%.3f peak_kb=%ld\n",
                        (long long)paintedAt, cpuStart, perSecond, bench::peakKb());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }
    int seconds_;
    bool seen_ = false;
};

int child(int argc, char** argv, bool menu, int seconds) {
    QApplication app(argc, argv);
    shell::setUpApplication(app);
    FirstPaint probe(seconds);
    QTemporaryDir scratch;
    forms::QtClock clock;
    forms::QtBoxes boxes;
    forms::QtBeeper beeper;
    forms::Random random(1, [] { return quint64(2); });
    std::unique_ptr<shell::Game> game;
    std::unique_ptr<QWidget> bare;
    QWidget* window = nullptr;
    if (menu) {
        game = std::make_unique<shell::Game>(forms::Services{clock, boxes, beeper, random},
                                             scratch.filePath(QStringLiteral("r.xlsx")));
        game->runtime().open(QStringLiteral("main"));
        window = game->runtime().screen(QStringLiteral("main")).window();
    } else {
        // The yardstick: a window of the menu's size showing Japanese text,
        // so that both pay for loading the fonts.
        bare = std::make_unique<QWidget>();
        bare->setFixedSize(505, 297);
        auto* text = new QLabel(QStringLiteral("ワクモコ　いらっしゃいませっ"), bare.get());
        text->move(20, 20);
        bare->show();
        window = bare.get();
    }
    window->installEventFilter(&probe);
    return app.exec();
}

struct Sample {
    double startupMs, startupCpuMs, cpuPerS, peakMb;
};

Sample runChild(const QString& self, const QString& kind, int seconds) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 spawned = monotonicNs();
    p.start(self, {QStringLiteral("--child"), kind, QString::number(seconds)});
    p.waitForFinished(-1);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    long long painted = 0;
    double cpu = 0, startupCpu = 0;
    long kb = 0;
    std::sscanf(out.toLocal8Bit().constData(),
                "first_paint_ns=%lld startup_cpu_ms=%lf cpu_ms_per_s=%lf peak_kb=%ld", &painted,
                &startupCpu, &cpu, &kb);
    return {(painted - spawned) / 1e6, startupCpu, cpu, kb / 1024.0};
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && QByteArray(argv[1]) == "--child")
        return child(argc, argv, QByteArray(argv[2]) == "menu", std::max(1, std::atoi(argv[3])));

    const int runs = bench::intOption(argc, argv, "--runs", 5);
    const int seconds = bench::intOption(argc, argv, "--seconds", 5);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "runs " << runs << ", idle " << seconds << " s each, platform "
        << (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qgetenv("QT_QPA_PLATFORM") : "default")
        << "\n";
    out << "window           start-up to first frame (ms)   its CPU (ms)   idle CPU (ms per s)   "
           "peak RSS (MiB)\n";
    // The two kinds take turns, so that whatever else the machine is doing
    // weighs on both alike.
    std::vector<double> startup[2], startupCpu[2], cpu[2], peak[2];
    const char* kinds[2] = {"bare", "menu"};
    for (int i = 0; i < runs; ++i)
        for (int k = 0; k < 2; ++k) {
            const Sample s = runChild(QCoreApplication::applicationFilePath(),
                                      QString::fromLatin1(kinds[k]), seconds);
            startup[k].push_back(s.startupMs);
            startupCpu[k].push_back(s.startupCpuMs);
            cpu[k].push_back(s.cpuPerS);
            peak[k].push_back(s.peakMb);
        }
    for (int k = 0; k < 2; ++k)
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(QString::fromLatin1(k == 0 ? "bare Qt window" : "main menu"), -16)
                   .arg(bench::median(startup[k]), 29, 'f', 1)
                   .arg(bench::median(startupCpu[k]), 14, 'f', 1)
                   .arg(bench::median(cpu[k]), 21, 'f', 2)
                   .arg(bench::median(peak[k]), 16, 'f', 1);
    // The wall-clock ratio is the one a player feels; the processor time
    // varies less on a busy machine.
    out << QStringLiteral("menu / bare: start-up %1 x (CPU %2 x), peak memory %3 x\n")
               .arg(bench::median(startup[1]) / bench::median(startup[0]), 0, 'f', 2)
               .arg(bench::median(startupCpu[1]) / bench::median(startupCpu[0]), 0, 'f', 2)
               .arg(bench::median(peak[1]) / bench::median(peak[0]), 0, 'f', 2);
    return 0;
}
