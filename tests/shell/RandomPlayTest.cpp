// SPDX-License-Identifier: GPL-3.0-or-later
// Random play from the main menu, several seeds: any control of any open
// window pressed any way, boxes answered or left open, the clock moved at
// random. Fails on a broken rule (see RandomPlay.h) or a crash, a sanitizer's
// report included, printing the seed and the last actions.
//
//   RANDOM_PLAY_ACTIONS=5000 build/tests/random_play_tests    (1000 a seed unless told)

#include "RandomPlay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define PLAY_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLAY_UNDER_SANITIZER 1
#endif
#endif
#ifdef PLAY_UNDER_SANITIZER
#include <sanitizer/common_interface_defs.h>

// A report ends the program through abort(), so that the crash handler below
// prints the trail; with a stack for UndefinedBehaviorSanitizer's too.
extern "C" const char* __asan_default_options() {
    return "abort_on_error=1";
}
extern "C" const char* __ubsan_default_options() {
    return "abort_on_error=1:print_stacktrace=1";
}
#endif

namespace {

int actionsPerSeed() {
    const QByteArray told = qgetenv("RANDOM_PLAY_ACTIONS");
    return told.isEmpty() ? 1000 : told.toInt();
}

void crashed(int signal) {
    play::printTrailOfCurrentPlay();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A crash prints the trail before it ends the program.
void printTrailOnCrash() {
#ifdef PLAY_UNDER_SANITIZER
    __sanitizer_set_death_callback(play::printTrailOfCurrentPlay);
#endif
    for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE})
        std::signal(signal, crashed);
}

class RandomPlayTest : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(RandomPlayTest, BreaksNoRuleAndNeverCrashes) {
    printTrailOnCrash();
    play::RandomPlay player{quint64(GetParam())};
    const int actions = actionsPerSeed();
    EXPECT_TRUE(player.play(actions)) << player.failure() << "\n" << player.trail();
    // A player stuck on the main menu breaks no rule either: in the thousand
    // actions of a seed, every corner's menu and its play were reached.
    const QStringList seen = player.screensSeen();
    for (const char* screen : {"renda", "rendamain", "mogura", "moguramain", "suroto", "surotomain",
                               "ikusei", "ikusei1"})
        EXPECT_TRUE(actions < 1000 || seen.contains(QString::fromLatin1(screen)))
            << screen << " never reached; seen: " << seen.join(u' ').toStdString();
    std::printf("seed %d: %ld actions, %d boxes, %d restarts, screens: %s\n", GetParam(),
                player.actionsDone(), player.boxesSeen(), player.restarts(),
                qPrintable(player.screensSeen().join(u' ')));
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomPlayTest, ::testing::Range(1, 7));
