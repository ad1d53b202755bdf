// Start-up, idle CPU and peak memory of the animated main menu, side by side
// with a bare Qt window of the same size measured the same way.
//
//   xvfb-run -a build/bench/menu_bench [--runs 5] [--seconds 5]
//
// Each run starts this program again as a child, so start-up counts from the
// moment the process is spawned to the first paint event of the window.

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

#include <sys/resource.h>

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

double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Reports the first paint of a window, then measures the CPU used while idle.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(int seconds) : seconds_(seconds) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            const qint64 at = monotonicNs();
            QTimer::singleShot(0, this, [this, at] { idleFrom(at); });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void idleFrom(qint64 paintedAt) {
        const double cpuStart = cpuMs();
        QTimer::singleShot(seconds_ * 1000, this, [=, this] {
            const double perSecond = (cpuMs() - cpuStart) / seconds_;
            std::printf("first_paint_ns=%lld cpu_ms_per_s=%.3f peak_kb=%ld\n", (long long)paintedAt,
                        perSecond, peakKb());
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
        bare = std::make_unique<QWidget>();
        bare->setFixedSize(505, 297);
        bare->show();
        window = bare.get();
    }
    window->installEventFilter(&probe);
    return app.exec();
}

struct Sample {
    double startupMs, cpuPerS, peakMb;
};

Sample runChild(const QString& self, const QString& kind, int seconds) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 spawned = monotonicNs();
    p.start(self, {QStringLiteral("--child"), kind, QString::number(seconds)});
    p.waitForFinished(-1);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    long long painted = 0;
    double cpu = 0;
    long kb = 0;
    std::sscanf(out.toLocal8Bit().constData(), "first_paint_ns=%lld cpu_ms_per_s=%lf peak_kb=%ld",
                &painted, &cpu, &kb);
    return {(painted - spawned) / 1e6, cpu, kb / 1024.0};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && QByteArray(argv[1]) == "--child")
        return child(argc, argv, QByteArray(argv[2]) == "menu", std::max(1, std::atoi(argv[3])));

    int runs = 5, seconds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (QByteArray(argv[i]) == "--runs")
            runs = std::atoi(argv[i + 1]);
        else if (QByteArray(argv[i]) == "--seconds")
            seconds = std::atoi(argv[i + 1]);
    }
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "runs " << runs << ", idle " << seconds << " s each, platform "
        << (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qgetenv("QT_QPA_PLATFORM") : "default")
        << "\n";
    out << "window           startup→first paint (ms)   idle CPU (ms per s)   peak RSS (MiB)\n";
    for (const char* kind : {"bare", "menu"}) {
        std::vector<double> startup, cpu, peak;
        for (int i = 0; i < runs; ++i) {
            const Sample s = runChild(QCoreApplication::applicationFilePath(),
                                      QString::fromLatin1(kind), seconds);
            startup.push_back(s.startupMs);
            cpu.push_back(s.cpuPerS);
            peak.push_back(s.peakMb);
        }
        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(QString::fromLatin1(kind == QByteArray("bare") ? "bare Qt window"
                                                                       : "main menu"),
                        -16)
                   .arg(median(startup), 26, 'f', 1)
                   .arg(median(cpu), 21, 'f', 2)
                   .arg(median(peak), 16, 'f', 1);
        out.flush();
    }
    return 0;
}
