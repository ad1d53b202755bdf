// SPDX-License-Identifier: GPL-3.0-or-later
// Resident memory while screens are opened, painted and closed over and over,
// as a long session does: once warmed up it should stay flat.
//
//   QT_QPA_PLATFORM=offscreen build/bench/screen_memory [--openings 10000]
//       [--screens renda,renrank]
//
// Each opening builds a screen from its design, paints it whole (as showing it
// would) and closes it again, letting its widgets go. The screens take turns,
// all of them unless --screens names some. Resident memory is printed at
// 1,000, 5,000 and 10,000 openings (and every tenth of other counts).

#include "BenchSupport.h"
#include "shell/CommandLine.h"
#include "shell/Game.h"
#include "shell/Snapshots.h"

#include <QApplication>
#include <QTextStream>

#include <unistd.h>

#include <cstdio>

namespace {

// This process's resident memory now, in KiB.
long residentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

QString stringOption(int argc, char** argv, const char* name) {
    QString value;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], name))
            value = QString::fromLocal8Bit(argv[++i]);
    return value;
}

bool reportsAt(int opening, int total) {
    if (total == 10000)
        return opening == 1000 || opening == 5000 || opening == 10000;
    return opening % std::max(1, total / 10) == 0 || opening == total;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    shell::setUpApplication(app);
    const int openings = bench::intOption(argc, argv, "--openings", 10000);

    shell::ScriptedGame game({}, /*showWindows=*/false);
    forms::Runtime& rt = game.rt();
    const QString chosen = stringOption(argc, argv, "--screens");
    const QStringList screens =
        chosen.isEmpty() ? rt.screenNames() : chosen.split(u',', Qt::SkipEmptyParts);

    QTextStream out(stdout);
    out << "openings " << openings << " over " << screens.size() << " screens, platform "
        << QApplication::platformName() << "\n";
    out << "openings   resident (MiB)   since 1,000 (KiB)\n";
    out.flush();
    long atFirstReport = -1;
    for (int i = 1; i <= openings; ++i) {
        const QString& name = screens[(i - 1) % screens.size()];
        rt.open(name);
        if (QWidget* window = rt.screen(name).window())
            shell::grabScreen(window);
        rt.endSystem(); // also what the load handler opened
        game.boxes.messages.clear();
        game.boxes.prompts.clear();
        // What returning to the event loop does: pending events delivered,
        // closed windows deleted.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!reportsAt(i, openings))
            continue;
        const long kb = residentKb();
        if (atFirstReport < 0)
            atFirstReport = kb;
        out << QStringLiteral("%1 %2 %3\n")
                   .arg(i, 8)
                   .arg(kb / 1024.0, 16, 'f', 1)
                   .arg(kb - atFirstReport, 19);
        out.flush();
    }
    return 0;
}
