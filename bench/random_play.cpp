// SPDX-License-Identifier: GPL-3.0-or-later
// A long random play: the tests' random player over many actions, reporting
// how many actions a second it gets through and the peak memory, which stays
// flat when closed screens are freed.
//
//   build/bench/random_play [--actions 100000] [--seed 1] [--seeds 1]
//
// Runs offscreen. Exits non-zero, printing the seed and the last actions, if
// the play breaks one of the runtime's rules.

#include "BenchSupport.h"
#include "shell/CommandLine.h"
#include "shell/RandomPlay.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    shell::setUpApplication(app);
    const int actions = bench::intOption(argc, argv, "--actions", 100'000);
    const int firstSeed = bench::intOption(argc, argv, "--seed", 1);
    const int seeds = bench::intOption(argc, argv, "--seeds", 1);

    for (int seed = firstSeed; seed < firstSeed + seeds; ++seed) {
        QElapsedTimer wall;
        wall.start();
        const double cpuStart = bench::cpuMs();
        play::RandomPlay player{quint64(seed)};
        const bool ok = player.play(actions);
        const double seconds = wall.nsecsElapsed() / 1e9;
        std::printf("seed %d: %ld actions in %.1f s (%.1f s CPU): %.0f actions/s, %d boxes, "
                    "%d restarts, %d screens seen, peak memory %ld KiB\n",
                    seed, player.actionsDone(), seconds, (bench::cpuMs() - cpuStart) / 1e3,
                    player.actionsDone() / seconds, player.boxesSeen(), player.restarts(),
                    int(player.screensSeen().size()), bench::peakKb());
        std::fflush(stdout);
        if (!ok) {
            std::fprintf(stderr, "%s\n%s", player.failure().c_str(), player.trail().c_str());
            return 1;
        }
    }
    return 0;
}
