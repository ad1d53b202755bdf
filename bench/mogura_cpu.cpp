// SPDX-License-Identifier: GPL-3.0-or-later
// CPU per second and peak memory of a running whack-a-mole game, beside the
// idle main menu measured the same way: each in a fresh process, from the
// first paint of its window, over the same span of seconds.
//
//   xvfb-run -a build/bench/mogura_cpu [--runs 5] [--seconds 10]
//
// "field" is a game in which nobody clicks; "field, hitting" has a player
// that clicks every mole showing, ten times a second (the beep is counted,
// not sounded).

#include "BenchSupport.h"
#include "shell/CommandLine.h"

#include <QApplication>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// From the first paint of the watched window, the CPU used over `seconds`.
class FromFirstPaint : public QObject {
  public:
    FromFirstPaint(int seconds, std::function<void()> onPainted, const int& hits)
        : seconds_(seconds), onPainted_(std::move(onPainted)), hits_(hits) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, this, [this] { measure(); });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void measure() {
        if (onPainted_)
            onPainted_();
        const double start = bench::cpuMs();
        QTimer::singleShot(seconds_ * 1000, this, [=, this] {
            std::printf("cpu_ms_per_s=%.3f peak_kb=%ld hits=%d\n",
                        (bench::cpuMs() - start) / seconds_, bench::peakKb(), hits_);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }
    int seconds_;
    std::function<void()> onPainted_;
    const int& hits_;
    bool seen_ = false;
};

int child(int argc, char** argv, const QByteArray& kind, int seconds) {
    QApplication app(argc, argv);
    shell::setUpApplication(app);
    bench::GameOnRealClock g; // the game on Qt's clock; boxes scripted, beeps counted
    forms::Runtime& rt = g.rt();
    const bool field = kind != "menu";
    const QString name = QString::fromLatin1(field ? "moguramain" : "main");
    rt.open(name);
    forms::Screen& screen = rt.screen(name);
    QTimer player;
    const auto play = [&] {
        if (!field)
            return;
        shell::presses::mouseClick(screen.c("Command1").widget()); // 開始
        if (kind != "hitting")
            return;
        QObject::connect(&player, &QTimer::timeout, [&] {
            if (!screen.isOpen())
                return;
            for (int n = 0; n < 20; ++n) {
                const forms::Control& hole = screen.c("Image1", n);
                const QString shows = hole.picture() ? hole.picture()->name : QString();
                if (shows != QStringLiteral("穴") && shows != QStringLiteral("命中") &&
                    shows != QStringLiteral("？？？"))
                    shell::presses::mouseClick(hole.widget());
            }
        });
        player.start(100);
    };
    FromFirstPaint probe(seconds, play, g.beeper.count); // every hit beeps
    screen.window()->installEventFilter(&probe);
    return app.exec();
}

struct Sample {
    double cpuPerS, peakMb;
    int hits;
};

Sample runChild(const QString& kind, int seconds) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), kind, QString::number(seconds)});
    p.waitForFinished(-1);
    double cpu = 0;
    long kb = 0;
    int hits = 0;
    std::sscanf(p.readAllStandardOutput().constData(), "cpu_ms_per_s=%lf peak_kb=%ld hits=%d", &cpu,
                &kb, &hits);
    return {cpu, kb / 1024.0, hits};
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && QByteArray(argv[1]) == "--child")
        return child(argc, argv, QByteArray(argv[2]), std::max(1, std::atoi(argv[3])));

    const int runs = bench::intOption(argc, argv, "--runs", 5);
    // Within one game.
    const int seconds = std::min(18, bench::intOption(argc, argv, "--seconds", 10));
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "runs " << runs << ", " << seconds << " s each, platform "
        << (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qgetenv("QT_QPA_PLATFORM") : "default")
        << "\n";
    out << "screen                 CPU (ms per s)   peak RSS (MiB)   hits\n";
    const struct {
        const char* kind;
        const char* label;
    } kinds[] = {{"menu", "main menu, idle"},
                 {"field", "field, nobody clicks"},
                 {"hitting", "field, hitting"}};
    for (const auto& k : kinds) {
        std::vector<double> cpu, peak, hits;
        for (int i = 0; i < runs; ++i) {
            const Sample s = runChild(QString::fromLatin1(k.kind), seconds);
            cpu.push_back(s.cpuPerS);
            peak.push_back(s.peakMb);
            hits.push_back(s.hits);
        }
        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(QString::fromUtf8(k.label), -22)
                   .arg(bench::median(cpu), 14, 'f', 2)
                   .arg(bench::median(peak), 16, 'f', 1)
                   .arg(bench::median(hits), 6, 'f', 0);
        out.flush();
    }
    return 0;
}
