// SPDX-License-Identifier: GPL-3.0-or-later
// A whack-a-mole game kept alive by sushi for ten minutes of virtual time: a
// player hits every mole showing ten times a second, never the poo, and the
// sushi whenever the clock shows 6 or less, so the clock never runs out. Prints the resident
// memory, the total and the clock every virtual minute; the total must saturate at 32767 and stay
// there, and memory must stay flat.
//
//   build/bench/mogura_sushi [--minutes 10]

#include "BenchSupport.h"
#include "forms/TestServices.h"
#include "mogura/MoguraField.h"
#include "shell/CommandLine.h"
#include "shell/Game.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

double residentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int minutes = bench::intOption(argc, argv, "--minutes", 10);
    QApplication app(argc, argv);
    shell::setUpApplication(app);
    shell::ScriptedGame game;
    forms::Runtime& rt = game.rt();
    rt.open(QStringLiteral("moguramain"));
    auto& field = dynamic_cast<mogura::MoguraField&>(rt.screen(QStringLiteral("moguramain")));
    QCoreApplication::processEvents();
    shell::presses::mouseClick(field.c("Command1").widget()); // 開始

    // Paints and deferred deletes, as returning to the event loop would run them.
    const auto flush = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    std::printf("minute  resident MiB  total  clock  beeps\n");
    std::printf("%6d %13.1f %6d %6s %6d\n", 0, residentMb(), int(field.tokuten),
                qPrintable(field.c("Label2").caption()), game.beeper.count);
    QElapsedTimer wall;
    wall.start();
    double firstMb = 0, lastMb = 0;
    bool wrapped = false;
    int reachedMaxAt = -1;
    for (int step = 1; step <= minutes * 600 && field.isOpen(); ++step) {
        // Sushi only when the clock runs low, so that it passes 10 and the
        // mecha trio joins.
        const bool wantSushi = field.c("Label2").number() <= 6;
        for (int n = 0; n < mogura::MoguraField::kHoles && field.isOpen(); ++n) {
            const QString shows = field.c("Image1", n).picture()->name;
            if (shows == QStringLiteral("穴") || shows == QStringLiteral("命中") ||
                shows == QStringLiteral("？？？") ||
                (shows == QStringLiteral("寿司") && !wantSushi))
                continue;
            const qint16 before = field.tokuten;
            shell::presses::mouseClick(field.c("Image1", n).widget());
            wrapped = wrapped || field.tokuten < before;
        }
        game.clock.advance(100);
        flush();
        if (reachedMaxAt < 0 && field.isOpen() && field.tokuten == 32767)
            reachedMaxAt = step / 10;
        if (step % 600 == 0 && field.isOpen()) {
            lastMb = residentMb();
            if (step == 600)
                firstMb = lastMb;
            std::printf("%6d %13.1f %6d %6s %6d\n", step / 600, lastMb, int(field.tokuten),
                        qPrintable(field.c("Label2").caption()), game.beeper.count);
        }
    }
    const bool open = field.isOpen();
    std::printf("still playing after %d virtual minutes: %s; total reached 32767 after %d s of "
                "play; wrapped: %s\n",
                minutes, open ? "yes" : "NO", reachedMaxAt, wrapped ? "YES" : "no");
    std::printf("resident memory minute 1 → %d: %.1f → %.1f MiB; wall time %.1f s\n", minutes,
                firstMb, lastMb, wall.elapsed() / 1000.0);
    return open && !wrapped && reachedMaxAt >= 0 ? 0 : 1;
}
