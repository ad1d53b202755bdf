// SPDX-License-Identifier: GPL-3.0-or-later
// The care screen: each action's order of steps (box, stats, mood, tests), the
// two evolution lines sharing `kansei`, the breakdown and its latch, the three
// deaths, and what the arena receives.

#include "Harness.h"

#include "ikusei/IkuseiCare.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Drives the care screen through its buttons on a test harness and compares the outcome with
// hand-computed stats, captions and message boxes. The fixture opens the screen before each test
// and wraps the clicks in short action names. Expected values build on one another: a monster
// opens at {10, 3, 3, 0, 20}, and each action adds or takes fixed amounts. Longer stories go
// through the raising helpers, which pick between acting, feeding and resting by the live stats. A
// test that needs a second monster leaves for the title screen and starts again.
constexpr forms::Colour kBlack = 0x00000000;
constexpr forms::Colour kDarkRed = 0x000000C0;
const QString kHungry = u"(ﾟДﾟ)おなか減ったよ"_s;
const QString kStressed = u"(#ﾟДﾟ)最近かったるいんだよ！"_s;
const QString kReady = u"(ﾟДﾟ)進化できるｶﾓ"_s;
const QString kBrokenDown = u"(ノﾟρﾟ)ノぐへへへ"_s;
const QString kDead = u"('A`)逝ったよ"_s;
// The U+007F characters are invisible control codes, so they are written as escapes to keep an
// editor from hiding or dropping them.
const QString kEvolved = u"(\u00B4\u007F\u03C9\u007F`)進化したお"_s;
const QString kTrained = u"筋トレしました＆ストレスが溜まりました"_s;
const QString kRested = u"休みました＆ストレス解消しました"_s;
const QString kFed = u"食事しました＆少しストレス解消しました"_s;

// The member order matters, because the tests fill this by position: hp, hack, tisei, stress,
// onaka.
struct Stats {
    int hp, hack, tisei, stress, onaka;
    bool operator==(const Stats&) const = default;
};

// Lets a failed comparison print the five numbers. It has to stay in the namespace of Stats, where
// argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const Stats& s) {
    return out << "{" << s.hp << ", " << s.hack << ", " << s.tisei << ", " << s.stress << ", "
               << s.onaka << "}";
}

class IkuseiCareTest : public ::testing::Test {
  protected:
    // A fatal failure here makes the test framework skip the test body, so no test runs against a
    // screen that didn't open.
    void SetUp() override {
        h.open("ikusei1");
        ASSERT_TRUE(h.isOpen("ikusei1"));
    }
    // Looked up afresh on each call, so a test that closes and reopens the screen reads the one
    // now open. A reference kept across that step could go stale.
    ikusei::IkuseiCare& care() { return h.screen<ikusei::IkuseiCare>("ikusei1"); }
    forms::Control& c(const char* name) { return h.c("ikusei1", name); }
    void press(const char* button) { h.click("ikusei1", button); }
    void train() { press("Command1"); }
    void study() { press("Command6"); }
    void feed() { press("Command5"); }
    void rest() { press("Command2"); }
    void evolve() { press("Command4"); }

    // The stats as the labels show them; they always match the variables.
    Stats shown() {
        // Each call is a check as well as a read: the labels are compared with the variables
        // before they are returned. After a test writes a variable directly, an action must
        // refresh the labels before this is called.
        const Stats labels{c("hpp").integer(), c("hack").integer(), c("tisei").integer(),
                           c("sutoresu").integer(), c("onaka").integer()};
        const auto& m = care();
        EXPECT_EQ(labels, (Stats{m.hpp, m.hack, m.tisei, m.sutoresu, m.onaka}));
        return labels;
    }
    QString name() { return c("Label3").caption(); }
    // The accessible name says which picture is showing, so no pixels need comparing.
    QString picture() { return c("Image1").widget()->accessibleName(); }
    QString mood() { return c("Label1").caption(); }
    // Death disables both of these buttons, which makes their state the sign of life.
    bool alive() { return c("Command1").enabled() && c("Command7").enabled(); }

    // Trains (or studies) until the stat reaches the target, feeding and
    // resting in between so that the monster neither dies nor breaks down.
    void raise(qint16& stat, int target, const char* action) {
        // The limits keep clear of each death. Training at stress 80 gives 100, which is
        // survivable, and feeding at onaka 80 gives 140, also survivable. Rest comes only with
        // both above 80, so stress stays above 30, far from a breakdown, and onaka above 70. The
        // guard ends the loop if the stat never gets there.
        for (int guard = 0; stat < target && guard < 500; ++guard) {
            if (care().sutoresu <= 80)
                press(action);
            else if (care().onaka <= 80)
                feed();
            else
                rest();
        }
        ASSERT_TRUE(alive());
    }
    void trainTo(int target) { raise(care().hack, target, "Command1"); }
    void studyTo(int target) { raise(care().tisei, target, "Command6"); }

    Harness h;
};

} // namespace

TEST_F(IkuseiCareTest, AFreshMonsterStartsHungryWithItsOpeningStats) {
    EXPECT_EQ(shown(), (Stats{10, 3, 3, 0, 20}));
    EXPECT_EQ(name(), u"ピ○チュウ?"_s);
    EXPECT_EQ(picture(), u"ピ○チュウ?"_s);
    // An onaka of 20 already counts as hungry; 30 with moderate stress shows no mood.
    EXPECT_EQ(mood(), kHungry);
    EXPECT_FALSE(c("Command4").enabled());
    EXPECT_EQ(h.screen("ikusei1").window()->geometry().topLeft(), QPoint(171, 56));
}

TEST_F(IkuseiCareTest, TheFirstRestBreaksTheMonsterDownAfterItsBoxAndTheLatchHolds) {
    struct Seen {
        QString box, name, picture, mood;
        Stats stats;
    };
    std::vector<Seen> seen;
    // The hook runs while a box is up, so each entry freezes the screen at that moment and shows
    // which changes come before the box and which after it.
    h.boxes.onMessage = [&](const QString& text) {
        seen.push_back({text, name(), picture(), mood(), shown()});
    };
    rest();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].box, kRested);
    EXPECT_EQ(seen[0].name, u"ピ○チュウ?"_s);
    EXPECT_EQ(seen[0].stats, (Stats{10, 3, 3, 0, 20})) << "nothing changes before the box closes";
    EXPECT_EQ(seen[1].box, u"ストレス減り過ぎで頭おかしくなりました"_s);
    EXPECT_EQ(seen[1].name, u"ばか"_s);
    EXPECT_EQ(seen[1].picture, u"ばか"_s);
    EXPECT_EQ(seen[1].mood, kBrokenDown);
    EXPECT_EQ(seen[1].stats, (Stats{10, 2, 2, -50, 10})) << "the losses follow the second box";
    // The breakdown takes 3 from hp, hack and tisei: 10, 2, 2 become 7, -1, -1. Negative stats are
    // allowed.
    EXPECT_EQ(shown(), (Stats{7, -1, -1, -50, 10}));
    EXPECT_EQ(care().baka, 1);
    EXPECT_EQ(care().okasii, 1);

    // The hook writes into a local vector, so it is removed once the two snapshots have been
    // checked.
    h.boxes.onMessage = nullptr;
    h.boxes.messages.clear();
    rest();
    EXPECT_EQ(h.boxes.messages, QStringList{kRested}) << "no second breakdown";
    // Only the ordinary cost of a rest is taken: hack and tisei lose 1, stress 50 and onaka 10. An
    // onaka of exactly 0 is still alive.
    EXPECT_EQ(shown(), (Stats{7, -2, -2, -100, 0}));
    EXPECT_TRUE(alive());

    // Onaka goes from 0 to -10, and below zero a rest starves the monster.
    rest();
    EXPECT_EQ(h.boxes.messages.last(), u"餓死しました"_s);
    EXPECT_EQ(picture(), u"墓"_s);
    EXPECT_EQ(mood(), kDead);
    EXPECT_EQ(c("Label1").foreColour(), kBlack);
    for (const char* button :
         {"Command1", "Command2", "Command4", "Command5", "Command6", "Command7"})
        EXPECT_FALSE(c(button).enabled()) << button;
    // The way back to the title screen still works after a death, and it is the route to a new
    // monster.
    press("Command3");
    EXPECT_EQ(h.openScreens(), QStringList{u"ikusei"_s});
    h.click("ikusei", "Command1");
    EXPECT_EQ(shown(), (Stats{10, 3, 3, 0, 20})) << "はじめる starts a fresh monster";
    EXPECT_EQ(picture(), u"ピ○チュウ?"_s);
    EXPECT_EQ(care().okasii, 0);
}

TEST_F(IkuseiCareTest, TheThirdTrainingMakesTheFirstEvolutionReady) {
    train();
    train();
    EXPECT_FALSE(c("Command4").enabled());
    EXPECT_EQ(mood(), kHungry);
    train();
    // One training gives 10 hp, 3 hack and 20 stress and takes 20 onaka. Hack goes 3, 6, 9, 12, so
    // 9 is not yet enough and 12 is.
    EXPECT_EQ(shown(), (Stats{40, 12, 3, 60, -40}));
    EXPECT_TRUE(c("Command4").enabled());
    EXPECT_EQ(mood(), kReady);
    EXPECT_EQ(c("Label1").foreColour(), kDarkRed);
    EXPECT_TRUE(alive()) << "hunger after a training kills nothing";
}

TEST_F(IkuseiCareTest, FiveTrainingsLeaveStressAtOneHundredAndASixthKills) {
    for (int i = 0; i < 5; ++i)
        train();
    EXPECT_EQ(shown().stress, 100);
    EXPECT_TRUE(alive());
    h.boxes.messages.clear();
    train();
    // The usual training box comes first and the death box second, at stress 120.
    EXPECT_EQ(h.boxes.messages, QStringList({kTrained, u"ストレス溜まりすぎで逝きました"_s}));
    EXPECT_EQ(picture(), u"死に顔"_s);
    EXPECT_EQ(mood(), kDead);
    EXPECT_FALSE(alive());
    EXPECT_TRUE(c("Command3").enabled());
}

TEST_F(IkuseiCareTest, StressedMoodWinsOverHungerAndAFullMonsterHasNoMood) {
    for (int i = 0; i < 5; ++i)
        train();
    feed();
    // A meal adds 60 onaka and takes 10 stress: -80 becomes -20 and 100 becomes 90. Both moods
    // would apply, and stress wins.
    EXPECT_EQ(shown(), (Stats{60, 18, 3, 90, -20}));
    EXPECT_EQ(mood(), kStressed);
    EXPECT_EQ(c("Label1").foreColour(), kBlack);
    feed();
    // Stress is now 80, which still counts as stressed.
    EXPECT_EQ(mood(), kStressed);
    rest();
    EXPECT_EQ(shown(), (Stats{60, 17, 2, 30, 30}));
    EXPECT_EQ(mood(), QString());
    train();
    // Onaka is down to 10, within the hungry range, yet the ready text is what shows after a
    // training.
    EXPECT_EQ(mood(), kReady);
    feed();
    EXPECT_EQ(shown().onaka, 70);
    EXPECT_EQ(mood(), QString());
    EXPECT_EQ(c("Label1").foreColour(), kDarkRed) << "an empty mood keeps its colour";
}

TEST_F(IkuseiCareTest, FoodAtEightyGivesOneHundredFortyAndAtNinetyKills) {
    feed();
    EXPECT_EQ(shown().onaka, 80);
    feed();
    EXPECT_EQ(shown().onaka, 140);
    EXPECT_TRUE(alive());

    h.click("ikusei1", "Command3");
    h.click("ikusei", "Command1");
    // Reaches onaka 90 without a breakdown. Two trainings give stress 40 and onaka -20, two meals
    // give 20 and 100, and a rest gives -30 and 90. Stress -30 is still above the -50 that broke
    // the monster in the first-rest test.
    train();
    train();
    feed();
    feed();
    rest();
    EXPECT_EQ(shown(), (Stats{30, 8, 2, -30, 90}));
    EXPECT_EQ(care().baka, 0);
    feed();
    EXPECT_EQ(shown().onaka, 150);
    EXPECT_EQ(h.boxes.messages.last(), u"食べ過ぎで逝きました"_s);
    EXPECT_EQ(picture(), u"墓"_s);
    EXPECT_FALSE(alive());
}

// In these cases sinka1 follows training: 1 is first stage ready, 5 evolved and 100 second stage
// ready. sinka2 follows study and reads 6 once evolved. Reaching a final form on either line sets
// kansei to 1, and while it is set the training line stays at 5 even with hack at 34. A first
// evolution on the other line or a breakdown clears it, and then 100 can be reached again.
TEST_F(IkuseiCareTest, EvolutionLinesMoveByTheirStateMachines) {
    struct Step {
        // T: train to, S: study to, E: evolve, t: train once more, B: rest
        // (fed when hungry) until the monster breaks down
        const char* what;
        // Only T and S steps use the target; the others leave it at 0.
        int target = 0;
    };
    const struct {
        const char* story;
        std::vector<Step> steps;
        int sinka1, sinka2, kansei;
        const char* name;
        bool ready;
    } cases[] = {
        {"first stage ready", {{"T", 10}}, 1, 0, 0, "ピ○チュウ?", true},
        {"オーガ", {{"T", 10}, {"E"}}, 5, 0, 0, "オーガ", false},
        {"ムドー ready", {{"T", 10}, {"E"}, {"T", 30}}, 100, 0, 0, "オーガ", true},
        {"ムドー", {{"T", 10}, {"E"}, {"T", 30}, {"E"}}, 5, 0, 1, "ムドー", false},
        {"a training while ムドー is ready falls back to オーガ",
         {{"T", 10}, {"E"}, {"T", 30}, {"t"}, {"E"}},
         5,
         0,
         0,
         "オーガ",
         false},
        {"電脳君", {{"S", 10}, {"E"}}, 0, 6, 0, "電脳君", false},
        {"ハル２１", {{"S", 10}, {"E"}, {"S", 30}, {"E"}}, 0, 6, 1, "ハル２１", false},
        {"ハル２１ keeps the training line from its second stage",
         {{"T", 10}, {"E"}, {"S", 10}, {"E"}, {"S", 30}, {"E"}, {"T", 34}},
         5,
         6,
         1,
         "ハル２１",
         false},
        {"a first stage on the other line frees it again",
         {{"S", 10}, {"E"}, {"S", 30}, {"E"}, {"T", 10}, {"E"}, {"T", 31}},
         100,
         6,
         0,
         "オーガ",
         true},
        {"a breakdown frees it too",
         {{"T", 10}, {"E"}, {"S", 10}, {"E"}, {"S", 30}, {"E"}, {"B"}, {"T", 30}},
         100,
         6,
         0,
         "ばか",
         true},
        {"both ready: one click, the study line shows",
         {{"T", 10}, {"S", 10}, {"E"}},
         5,
         6,
         0,
         "電脳君",
         false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.story);
        // Each case raises a new monster, so no state carries over from the one before.
        h.click("ikusei1", "Command3");
        h.click("ikusei", "Command1");
        for (const Step& step : k.steps) {
            // Held as a std::string so that the comparisons below test the text and not the
            // pointers.
            const std::string what = step.what;
            if (what == "T")
                trainTo(step.target);
            else if (what == "S")
                studyTo(step.target);
            else if (what == "t")
                trainTo(care().hack + 1);
            else if (what == "B")
                for (int guard = 0; care().baka == 0 && guard < 20; ++guard)
                    press(care().onaka < 20 ? "Command5" : "Command2");
            else
                evolve();
        }
        EXPECT_EQ(care().sinka1, k.sinka1);
        EXPECT_EQ(care().sinka2, k.sinka2);
        EXPECT_EQ(care().kansei, k.kansei);
        EXPECT_EQ(name(), QString::fromUtf8(k.name));
        EXPECT_EQ(picture(), QString::fromUtf8(k.name));
        EXPECT_EQ(c("Command4").enabled(), k.ready);
        // Checked only when evolving was the last step, since a later action rewrites the mood.
        if (k.steps.back().what == std::string("E")) {
            EXPECT_EQ(mood(), kEvolved);
            EXPECT_EQ(c("Label1").foreColour(), kBlack);
        }
    }
}

TEST_F(IkuseiCareTest, ArenaRefusesABrokenDownMonsterUntilItEvolves) {
    rest();
    h.boxes.messages.clear();
    press("Command7");
    EXPECT_EQ(h.boxes.messages, QStringList{u"バカは闘技場に行く資格はありません！"_s});
    EXPECT_EQ(h.openScreens(), QStringList{u"ikusei1"_s});

    // Hack starts at -1 after the breakdown, so four trainings bring it to 11.
    trainTo(10);
    EXPECT_TRUE(c("Command4").enabled()) << "the pending evolution survives the breakdown";
    evolve();
    EXPECT_EQ(care().baka, 0);
    // Copied before the arena opens, to compare what was handed over with what the care screen
    // showed.
    const Stats s = shown();
    press("Command7");
    ASSERT_TRUE(h.isOpen("ikuseitute"));
    const auto& shared = h.shared();
    // Onaka is not compared with a shared value: s.onaka stands on both sides so that the other
    // four can be checked as one Stats.
    EXPECT_EQ((Stats{shared.myhpp, shared.myhack, shared.mytisei, shared.mysutoresu, s.onaka}), s);
    EXPECT_EQ(shared.myname, u"オーガ"_s);
    EXPECT_EQ(h.c("ikuseitute", "Label3").integer(), s.hp);
    EXPECT_EQ(h.c("ikuseitute", "Label7").integer(), s.hack);
    EXPECT_EQ(h.c("ikuseitute", "Label9").integer(), s.tisei);
    EXPECT_EQ(h.c("ikuseitute", "Label5").integer(), s.stress);

    press("Command3"); // タイトル画面へ closes only the care screen
    EXPECT_EQ(h.openScreens(), QStringList({u"ikusei"_s, u"ikuseitute"_s}));
}

TEST_F(IkuseiCareTest, StatsStopAtTheEndsOfTheirRangeInsteadOfWrapping) {
    // Both values sit closer to the 16-bit limit than one training adds: 32766 + 3 and 32760 + 10
    // must each stop at 32767.
    care().hack = 32766;
    care().hpp = 32760;
    train();
    EXPECT_EQ(shown().hack, 32767);
    EXPECT_EQ(shown().hp, 32767);
    care().sutoresu = -32760;
    // With the latch already set, this rest brings no breakdown, and only its own 50 is taken from
    // the stress.
    care().okasii = 1;
    rest();
    EXPECT_EQ(shown().stress, -32768);
}
