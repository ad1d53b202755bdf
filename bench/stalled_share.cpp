// SPDX-License-Identifier: GPL-3.0-or-later
// What a stalled share costs the window: the end of a rapid-tap game opens the workbook and a
// register board saves an entry into the renda corner, each through the runtime's busy work
// with the player's services (Qt timers and boxes), while a 10 ms timer on the interface
// thread records the longest gap between its ticks. With the share's server stopped for a few
// seconds, the gap says how long the window could not repaint.
//   stalled_share PATH [NAME [SCORE]]   (QT_QPA_PLATFORM=offscreen where there is no display)
// Prints the longest gap, the time of the open and of the save and their outcome; exit
// status 0 when the entry was saved, 1 otherwise.

#include "book/KeptEntries.h"
#include "book/Places.h"
#include "book/RankingBook.h"
#include "forms/QtServices.h"
#include "forms/Random.h"
#include "forms/Runtime.h"
#include "ranking/Messages.h"
#include "ranking/Rankings.h"
#include "ranking/SharedVariables.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// No sound device is needed to measure the window.
class SilentBeeper : public forms::Beeper {
  public:
    void beep() override {}
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: stalled_share PATH [NAME [SCORE]]\n");
        return 2;
    }
    const QString name = args.value(2, QStringLiteral("stalled"));
    const qint16 score = qint16(args.value(3, QStringLiteral("50")).toInt());

    forms::QtClock clock;
    forms::QtBoxes boxes;
    SilentBeeper beeper;
    forms::Random random(1, [] { return quint64(2); });
    forms::Runtime runtime(forms::Services{clock, boxes, beeper, random}, false);
    ranking::SharedVariables shared;
    ranking::Rankings rankings(args[1], shared, runtime);

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int ticks = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (ticks++ > 0)
            longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.restart();
    });
    tick.start(10);

    store::Outcome opened, saved;
    qint64 openMs = 0, saveMs = 0;
    int lockBusy = 0;
    QTimer::singleShot(100, [&] {
        QElapsedTimer step;
        step.start();
        // As Rankings::openWorkbook does at the end of a ranked game, without the box that
        // would wait for a click here.
        rankings.openWorkbookToView();
        const auto book = shared.book;
        rankings.whileReading([&] { opened = book->open(rankings.lockWaitMs()); });
        openMs = step.restart();
        // As the register board saves: the kept entries merged, the entry placed, and the
        // same again while the lock is busy (where the player would be asked to retry).
        const store::Place pending{name, score, QStringLiteral("とまった")};
        store::KeptEntries kept = rankings.keptEntries();
        do {
            rankings.whileSaving([&] {
                saved = book->modify(
                    [&](store::Sheet& sheet) {
                        kept.load();
                        kept.mergeInto(sheet);
                        store::Places placed = store::readPlaces(sheet, store::Corner::Renda);
                        store::placeEntry(placed, pending);
                        store::writePlaces(sheet, store::Corner::Renda, placed);
                    },
                    rankings.lockWaitMs(), [&] { kept.markSaving(); });
                if (saved.ok())
                    kept.forget();
            });
        } while (saved.kind == store::Outcome::Kind::LockBusy && ++lockBusy < 100);
        saveMs = step.elapsed();
        // A last tick after the work, so that a block at its very end is counted too.
        QTimer::singleShot(50, &app, &QApplication::quit);
    });
    app.exec();

    const auto said = [](const store::Outcome& o) {
        return o.ok() ? QStringLiteral("ok") : ranking::message(o) + QStringLiteral(" / ") + o.detail;
    };
    std::printf("longest gap between 10 ms ticks %lld ms (%d ticks); open %lld ms: %s; save %lld ms"
                " (%d busy retries): %s\n",
                static_cast<long long>(longestGap), ticks, static_cast<long long>(openMs),
                qPrintable(said(opened)), static_cast<long long>(saveMs), lockBusy,
                qPrintable(said(saved)));
    return saved.ok() ? 0 : 1;
}
