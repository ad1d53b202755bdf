// SPDX-License-Identifier: GPL-3.0-or-later
// The mole field: how the kinds move from hole to hole, what a hit on each
// does, the clock with its marks at 10, 5 and 0, "開始" during a game, and the
// order of the steps that end a game.

#include "Harness.h"

#include "mogura/MoguraField.h"
#include "mogura/MoguraPictures.h"

#include <QFile>

#include <QFileInfo>
#include <gtest/gtest.h>

#include <array>
#include <map>

using namespace Qt::StringLiterals;
using mogura::MoguraField;

namespace {

// Plays the mole field against a virtual clock and checks boards, totals, captions and timers at
// exact moments. The fixture reaches the field through the title; its helpers put a store picture
// into a hole, hit it, stop kind timers and read the board back as store indexes. Tests that need
// a quiet board call start() first and onlyKinds() after it, because the start sets the kind
// timers going. The last test builds its own game, since it needs boxes that look at the field
// while the workbook is being opened.
constexpr forms::Colour kDarkRed = 0x000000C0;
// The six timers that bring a kind into a hole. Timer1 (the clock) and Timer2 (the blink) are left
// out, so onlyKinds() never stops them.
const char* const kKindTimers[] = {"deguda", "dagudori", "unko", "mekadegu", "mekagagu", "susi"};

class MoguraFieldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        h.open("mogura");
        h.click("mogura", "Command1");
        ASSERT_EQ(h.openScreens(), QStringList{"moguramain"});
    }
    MoguraField& field() { return h.screen<MoguraField>("moguramain"); }
    forms::Control& c(const char* name, int index = -1) { return h.c("moguramain", name, index); }
    const forms::Picture& store(int i) { return c("gazou", i).picture(); }
    // Sets the store's own picture, not a copy: board() and the checks compare holes with the
    // store, and a copy counts as different.
    void show(int hole, int picture) { c("Image1", hole).setPicture(store(picture)); }
    void start() { h.click("moguramain", "Command1"); }
    void hit(int hole) { h.click("moguramain", "Image1", hole); }
    bool running(const char* timer) { return field().timer(timer).enabled(); }
    // Stops every kind timer but the ones given.
    void onlyKinds(std::initializer_list<const char*> kinds) {
        // Compares the names as text, not as pointers. Kinds that are given are left as they are,
        // not started; an empty list stops all six.
        for (const char* t : kKindTimers)
            if (std::find_if(kinds.begin(), kinds.end(),
                             [&](const char* k) { return QByteArray(k) == t; }) == kinds.end())
                field().timer(t).setEnabled(false);
    }
    // Which store picture each hole shows: its index, or -1 for another
    // picture (the holes' own design picture).
    std::array<int, 20> board() {
        std::array<int, 20> shown;
        for (int n = 0; n < 20; ++n) {
            shown[n] = -1;
            for (int i = 0; i < mogura::kStoreSize; ++i)
                if (c("Image1", n).picture() == store(i))
                    shown[n] = i;
        }
        return shown;
    }

    Harness h;
};

} // namespace

TEST_F(MoguraFieldTest, OpensReadyWithTheDesignAndNamesEveryPicture) {
    QWidget* window = field().window();
    EXPECT_EQ(window->windowTitle(), u"moguramain"_s);
    EXPECT_EQ(window->size(), QSize(504, 229));
    EXPECT_EQ(c("Label2").caption(), u"20"_s);
    EXPECT_EQ(c("Label4").caption(), u"0"_s);
    EXPECT_EQ(h.clock.activeTimers(), 0);
    EXPECT_EQ(h.shared().score, 0);
    const QRect hole16 = c("Image1", 16).widget()->geometry();
    const QRect hole19 = c("Image1", 19).widget()->geometry();
    EXPECT_EQ(hole16.topLeft(), QPoint(248, 48));
    EXPECT_EQ(hole19.topLeft(), QPoint(248, 176));
    EXPECT_EQ(c("Image1", 5).widget()->geometry(), QRect(80, 88, 57, 41));
    for (int n = 0; n < 20; ++n) {
        EXPECT_EQ(c("Image1", n).widget()->accessibleName(), u"穴"_s) << n;
        EXPECT_EQ(c("Image1", n).widget()->focusPolicy(), Qt::NoFocus) << n;
    }
    EXPECT_EQ(board(), (std::array<int, 20>{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                            -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}))
        << "the holes show a copy of the empty hole, not the store's own";
    const QString names[] = {u"穴"_s,           u"三匹の土竜"_s,     u"ソロ土竜"_s, u"？？？"_s,
                             u"メカディグダ"_s, u"メカダグドリオ"_s, u"寿司"_s,     u"命中"_s};
    const QSize sizes[] = {{112, 87}, {92, 68}, {77, 91},  {63, 52},
                           {43, 40},  {51, 44}, {101, 53}, {60, 51}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(c("gazou", i).widget()->accessibleName(), names[i]) << i;
        EXPECT_EQ(store(i)->pixmap.size(), sizes[i]) << i;
        EXPECT_GE(c("gazou", i).widget()->y(), window->height()) << "out of sight";
        EXPECT_FALSE(c("gazou", i).widget()->isVisible()) << "and out of a screen reader's";
    }
}

TEST_F(MoguraFieldTest, EachKindTickEmptiesItsHoleThenShowsItselfInTheDrawnOneCoveringOthers) {
    // Two kinds at 1000 and 500 ms, run against a model of the four steps:
    // each tick empties the kind's hole, whatever it shows, then puts the
    // kind in the drawn hole.
    start();
    onlyKinds({"deguda", "dagudori"});
    // The clock loses one a second, so the 400 steps of 500 ms take it from 1000 to 800.
    c("Label2").setCaption(u"1000"_s); // far from the mecha trio's 10 and the end
    std::array<int, 20> expected = board();
    int stayed = 0, covered = 0;
    // Replays one tick on the model. The old hole is emptied before the kind is put in place, so a
    // draw of the same hole leaves the kind standing there.
    const auto tick = [&](qint16 MoguraField::*var, int picture, qint16 before) {
        const qint16 after = field().*var;
        expected[before] = mogura::kHole;
        // Counted after the old hole was emptied: a kind that stays does not count as covering
        // itself.
        if (expected[after] == mogura::kSolo || expected[after] == mogura::kTrio)
            ++covered;
        expected[after] = picture;
        stayed += after == before;
    };
    for (int step = 1; step <= 400; ++step) {
        const qint16 solo = field().degudaana, trio = field().dagudoriana;
        h.advance(500);
        // At full seconds both kinds tick, the solo first. The order shows when both land in one
        // hole: the trio is then on top.
        if (step % 2 == 0)
            tick(&MoguraField::degudaana, mogura::kSolo, solo);
        tick(&MoguraField::dagudoriana, mogura::kTrio, trio);
        ASSERT_EQ(board(), expected) << "at " << step * 500 << " ms";
        // An untouched hole is -1 in the model but carries the empty hole's name, hence the max
        // with 0.
        for (int n = 0; n < 20; ++n)
            ASSERT_EQ(c("Image1", n).widget()->accessibleName(),
                      QString::fromUtf8(mogura::kStore[std::max(expected[n], 0)].name));
    }
    // There are 200 solo and 400 trio ticks. If the draws are even over 20 holes, about 30 of the
    // 600 stay, so 5 leaves a wide margin, while a count near zero would mean the case was hardly
    // tried.
    EXPECT_GT(stayed, 5) << "some draws give the hole a kind already holds";
    EXPECT_GT(covered, 5) << "some land on the other kind";
}

TEST_F(MoguraFieldTest, HoleVariablesOutliveTheScreenAndTheFirstTickEmptiesTheRememberedHole) {
    start();
    onlyKinds({"unko"});
    h.advance(3000);
    const qint16 remembered = field().unkoana;
    EXPECT_EQ(board()[remembered], mogura::kPoo);
    h.click("moguramain", "Command2");
    h.click("mogura", "Command1");
    EXPECT_EQ(field().unkoana, remembered);
    EXPECT_EQ(board()[remembered], -1) << "a new opening shows the design's holes";

    start();
    onlyKinds({"unko"});
    h.advance(1000);
    std::array<int, 20> expected;
    expected.fill(-1);
    // In this order, so that drawing the remembered hole again ends as poo in the model as well.
    expected[remembered] = mogura::kHole;
    expected[field().unkoana] = mogura::kPoo;
    EXPECT_EQ(board(), expected);
}

// The table holds the scoring rules: solo 4, trio 8, mecha 10, mecha trio 15; poo takes 10 but
// stops at 0, so 6 becomes 0; sushi adds 2 to the clock and no points. The upper end is the qint16
// limit: 32760 + 15 would be 32775 and stays at 32767.
TEST_F(MoguraFieldTest, HitsScoreByWhatTheHoleShowsAndAnythingElseOnlyRewritesTheTotal) {
    constexpr int kOther = -1; // the holes' own copy of the empty hole
    const struct {
        int shows;
        qint16 totalBefore;
        qint16 totalAfter;
        const char* clockAfter;
        bool scores;
    } cases[] = {
        {mogura::kSolo, 20, 24, "12", true},
        {mogura::kTrio, 20, 28, "12", true},
        {mogura::kPoo, 25, 15, "12", true},
        {mogura::kPoo, 6, 0, "12", true},
        {mogura::kPoo, 0, 0, "12", true},
        {mogura::kMecha, 20, 30, "12", true},
        {mogura::kMechaTrio, 20, 35, "12", true},
        {mogura::kSushi, 20, 20, "14", true},
        {mogura::kMechaTrio, 32760, 32767, "12", true}, // saturates, never wraps
        {mogura::kSolo, 32767, 32767, "12", true},
        {mogura::kHole, 20, 20, "12", false},
        {kOther, 20, 20, "12", false},
        {mogura::kBurst, 20, 20, "12", false},
    };
    for (const auto& k : cases) {
        // Hole 4 is not hit here, so it still has the design's picture to lend.
        if (k.shows != kOther)
            show(3, k.shows);
        else
            c("Image1", 3).setPicture(c("Image1", 4).picture());
        field().tokuten = k.totalBefore;
        c("Label2").setCaption(u"12"_s);
        // A marker that must vanish on every click, scoring or not: even an empty hole makes the
        // field write the total again.
        c("Label4").setCaption(u"stale"_s);
        const int beeps = h.beeper.count;
        hit(3);
        EXPECT_EQ(field().tokuten, k.totalAfter) << k.shows << " from " << k.totalBefore;
        EXPECT_EQ(c("Label4").caption(), QString::number(k.totalAfter)) << k.shows;
        EXPECT_EQ(c("Label2").caption(), QString::fromLatin1(k.clockAfter)) << k.shows;
        EXPECT_EQ(h.beeper.count - beeps, k.scores ? 1 : 0) << k.shows;
        if (k.scores) {
            EXPECT_EQ(c("Image1", 3).picture(), store(mogura::kBurst)) << k.shows;
            EXPECT_EQ(c("Image1", 3).widget()->accessibleName(), u"命中"_s);
            hit(3); // the burst takes no second hit
            EXPECT_EQ(field().tokuten, k.totalAfter) << k.shows;
            EXPECT_EQ(h.beeper.count - beeps, 1) << k.shows;
        }
    }
    EXPECT_EQ(h.openScreens(), QStringList{"moguramain"}) << "holes take clicks before 開始";
}

// The total lives on in the field after Command2, but its caption is back at 0 on the next
// opening. The two therefore differ until a click writes the total: first 0, then the 10 from the
// mecha of the game before.
TEST_F(MoguraFieldTest, ClicksBeforeTheStartShowTheLastTotalOfThisScreenUntilStartResetsIt) {
    hit(0);
    EXPECT_EQ(c("Label4").caption(), u"0"_s);
    start();
    onlyKinds({});
    show(7, mogura::kMecha);
    hit(7);
    h.click("moguramain", "Command2");
    h.click("mogura", "Command1");
    EXPECT_EQ(c("Label4").caption(), u"0"_s);
    hit(12);
    EXPECT_EQ(c("Label4").caption(), u"10"_s) << "the total of the last game";
    EXPECT_EQ(h.shared().score, 0);
    start();
    EXPECT_EQ(c("Label4").caption(), u"0"_s);
    EXPECT_EQ(field().tokuten, 0);
}

TEST_F(MoguraFieldTest, ClockBringsTheMechaTrioAtTenTheBlinkAtFiveAndTheEndAtZero) {
    // SetUp has already opened the field, so it is left and entered again to see the opening
    // replace the 99.
    h.click("moguramain", "Command2");
    h.shared().score = 99;
    h.click("mogura", "Command1");
    EXPECT_EQ(h.shared().score, 0) << "set by the screen's opening";
    start();
    for (const char* t : {"Timer1", "deguda", "dagudori", "unko", "mekadegu", "susi"})
        EXPECT_TRUE(running(t)) << t;
    EXPECT_FALSE(running("mekagagu"));
    EXPECT_FALSE(running("Timer2"));
    onlyKinds({});
    h.advance(9000);
    EXPECT_EQ(c("Label2").caption(), u"11"_s);
    EXPECT_FALSE(running("mekagagu"));
    h.advance(1000);
    EXPECT_TRUE(running("mekagagu"));
    // This is 14,999 ms into the game: one more millisecond brings the fifteenth tick and the 5.
    h.advance(4999);
    EXPECT_EQ(c("Label2").caption(), u"6"_s);
    EXPECT_FALSE(running("Timer2"));
    h.advance(1);
    EXPECT_TRUE(running("Timer2"));
    EXPECT_TRUE(c("Label1").visible());
    EXPECT_EQ(c("Label1").backColour(), mogura::kEarth);
    // The blink has a beat of 200 ms: at the first beat the labels vanish, at the second they come
    // back red.
    h.advance(200);
    EXPECT_FALSE(c("Label1").visible());
    EXPECT_FALSE(c("Label2").visible());
    EXPECT_EQ(c("Label2").backColour(), mogura::kEarth) << "vanished before turning red";
    h.advance(200);
    for (const char* name : {"Label1", "Label2"}) {
        EXPECT_TRUE(c(name).visible()) << name;
        EXPECT_EQ(c(name).backColour(), kDarkRed) << name;
    }
    // 200 + 200 + 4599 is 4999 ms after the 5, so the clock still shows 1.
    h.advance(4599);
    EXPECT_EQ(c("Label2").caption(), u"1"_s);
    EXPECT_TRUE(h.isOpen("moguramain"));
    h.advance(1);
    EXPECT_EQ(h.openScreens(), QStringList{"mogurahyouka"});
    EXPECT_EQ(h.clock.activeTimers(), 0);
}

TEST_F(MoguraFieldTest, SushiLiftsTheClockPastItsMarksAndEachPassActsAgain) {
    start();
    onlyKinds({});
    h.advance(9000); // 11
    show(0, mogura::kSushi);
    hit(0);
    EXPECT_EQ(c("Label2").caption(), u"13"_s);
    h.advance(2000);
    EXPECT_FALSE(running("mekagagu"));
    h.advance(1000);
    EXPECT_TRUE(running("mekagagu")) << "the trio still joins at 10";
    h.advance(5000); // 5: the blink starts
    ASSERT_TRUE(running("Timer2"));
    h.advance(100);
    // The mecha trio is running by now and may stand in any hole, so each sushi is put in place
    // right before its hit.
    for (int i = 0; i < 4; ++i) { // 5 + 8 = 13, above both marks
        show(i, mogura::kSushi);
        hit(i);
    }
    EXPECT_EQ(c("Label2").caption(), u"13"_s);
    h.advance(100); // the blink keeps its cadence: hidden at 200 ms
    EXPECT_FALSE(c("Label1").visible());
    EXPECT_TRUE(running("mekagagu"));
    EXPECT_TRUE(running("Timer2"));
    // Passing 10 and 5 again starts both anew while they run: their
    // countdowns go on unchanged.
    h.advance(7800); // 5.2 s after the first 5: the clock shows 5 again
    // Eight seconds since the clock first showed 5 (100 + 100 + 7800 ms) take the 13 down to 5
    // again.
    EXPECT_EQ(c("Label2").caption(), u"5"_s);
    EXPECT_TRUE(running("Timer2"));
    h.advance(5000);
    EXPECT_EQ(h.openScreens(), QStringList{"mogurahyouka"});
    // One beep from the first sushi and four from the later ones; the clock and the end of the
    // game add none.
    EXPECT_EQ(h.beeper.count, 5);
}

TEST_F(MoguraFieldTest, StartDuringAGameStartsOverButLeavesTheKindsAndTheLateTimersRunning) {
    start();
    h.advance(16'000); // clock 4: the trio and the blink run
    field().tokuten = 57;
    c("Label4").setCaption(u"57"_s);
    // Disabled by hand, so that the check below shows the start enabling the holes.
    c("Image1", 9).setEnabled(false);
    const auto before = board();
    const qint16 solo = field().degudaana;
    start();
    EXPECT_EQ(c("Label2").caption(), u"20"_s);
    EXPECT_EQ(c("Label4").caption(), u"0"_s);
    EXPECT_EQ(field().tokuten, 0);
    EXPECT_TRUE(c("Image1", 9).enabled());
    EXPECT_EQ(board(), before);
    EXPECT_EQ(field().degudaana, solo);
    EXPECT_TRUE(running("mekagagu"));
    EXPECT_TRUE(running("Timer2"));
    // 19 of the new 20 seconds: the game lasts its full length again, whatever was left of the old
    // one.
    h.advance(19'000);
    EXPECT_TRUE(h.isOpen("moguramain"));
    h.advance(1000);
    EXPECT_EQ(h.openScreens(), QStringList{"mogurahyouka"});
}

TEST_F(MoguraFieldTest, BackDuringAGameStoresNothingAndStopsEverything) {
    start();
    // Eight points, so that there is a total that could have been stored.
    show(2, mogura::kTrio);
    hit(2);
    // The clock stands at 8, so the mecha trio's timer runs as well when the field is left.
    h.advance(12'000);
    h.click("moguramain", "Command2");
    EXPECT_EQ(h.openScreens(), QStringList{"mogura"});
    EXPECT_EQ(h.clock.activeTimers(), 0);
    EXPECT_EQ(h.shared().score, 0);
    EXPECT_EQ(h.shared().book, nullptr);
    EXPECT_FALSE(QFile::exists(h.rankingPath()));
}

namespace {

// Boxes that note what the field shows when the workbook reports a problem,
// that is, while the workbook is being opened.
class Snooping : public forms::ScriptedBoxes {
  public:
    // The base class notes the text first; the hook then runs while the caller is still waiting
    // inside this call.
    void message(QWidget* owner, const QString& text) override {
        ScriptedBoxes::message(owner, text);
        if (onMessage)
            onMessage();
    }
    std::function<void()> onMessage;
};

} // namespace

TEST(MoguraFieldEnd, ClearsTheFieldAndStoresTheScoreBeforeTheWorkbookWhoseFailureIsReported) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ランキング.xlsx"_s);
    {
        // The block closes the file, so that its bytes are written out before the game opens it.
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a workbook");
    }
    forms::VirtualClock clock;
    Snooping boxes;
    forms::CountingBeeper beeper;
    forms::Random random(5, [] { return quint64(77); });
    shell::Game game({clock, boxes, beeper, random}, path, true, 0);
    shell::ScriptedGame::InstantLockTime lockTime; // the damaged file's reread waits on it
    game.rankings().setLockTime(lockTime);
    game.runtime().setOnEnd([] {});
    forms::Runtime& rt = game.runtime();
    auto& field = dynamic_cast<MoguraField&>(rt.screen(u"moguramain"_s));

    bool snooped = false;
    // Runs inside the field's own ending, between the clearing and the change of screen. An ASSERT
    // in here leaves only the lambda, and a hook that never ran would check nothing, which is why
    // snooped is tested afterwards.
    boxes.onMessage = [&] {
        snooped = true;
        ASSERT_TRUE(field.isOpen());
        EXPECT_FALSE(rt.screen(u"mogurahyouka"_s).isOpen());
        EXPECT_EQ(game.shared().score, 42);
        EXPECT_NE(game.shared().book, nullptr);
        EXPECT_EQ(field.c("Label4").caption(), u"42"_s);
        for (int n = 0; n < 20; ++n) {
            EXPECT_FALSE(field.c("Image1", n).enabled()) << n;
            // The store's empty hole itself, whereas a newly opened field shows copies of it.
            EXPECT_EQ(field.c("Image1", n).picture(), field.c("gazou", 0).picture()) << n;
        }
        for (const char* t :
             {"Timer1", "Timer2", "deguda", "dagudori", "unko", "mekadegu", "mekagagu", "susi"})
            EXPECT_FALSE(field.timer(t).enabled()) << t;
        for (const char* name : {"Label1", "Label2"})
            EXPECT_EQ(field.c(name).backColour(), mogura::kEarth) << name;
    };
    rt.open(u"moguramain"_s);
    QTest::mouseClick(field.c("Command1").widget(), Qt::LeftButton);
    // Set by hand after the start, which would have reset it; nothing is hit, so 42 is the final
    // total.
    field.tokuten = 42;
    field.c("Label4").setNumber(42);
    for (int i = 0; i < 200; ++i)
        clock.advance(100);
    EXPECT_TRUE(snooped) << "the damaged workbook is reported while it is opened";
    EXPECT_FALSE(field.isOpen());
    ASSERT_TRUE(rt.screen(u"mogurahyouka"_s).isOpen());
    forms::Screen& result = rt.screen(u"mogurahyouka"_s);
    EXPECT_EQ(result.c("Label5").caption(), u"42"_s);

    // Registering then says that the entry was not saved; it never claims success.
    boxes.onMessage = nullptr;
    // One answer for the name box, one for the comment box.
    boxes.answers = {u"なまえ"_s, u"ひとこと"_s};
    QTest::mouseClick(result.c("Command2").widget(), Qt::LeftButton);
    Harness::flush();
    EXPECT_TRUE(rt.screen(u"mogurarank"_s).isOpen());
    // The first message came when the workbook was opened, the second from the registration.
    ASSERT_EQ(boxes.messages.size(), 2);
    EXPECT_TRUE(boxes.messages[0].contains(u"「"_s + QFileInfo(path).fileName() + u"」"_s))
        << boxes.messages[0].toStdString();
    EXPECT_TRUE(boxes.messages[1].contains(u"保存されていません"_s))
        << boxes.messages[1].toStdString();
    // Fourteen is the length of the text written above, "not a workbook".
    EXPECT_EQ(QFile(path).size(), 14) << "the damaged file is left as it was";
}
