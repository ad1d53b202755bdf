// SPDX-License-Identifier: GPL-3.0-or-later
// The screen runtime: timers, modal boxes, the lifecycle of screens, pictures
// and the random source.

#include "Harness.h"

#include "forms/Fonts.h"
#include "forms/Runtime.h"
#include "forms/Window.h"

#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace forms;

namespace {

// Runs timers, screens and single controls against a virtual clock, so that tick times can be
// compared exactly. The timer tests build a `Timer` by hand and log the clock's reading from its
// callback. The lifecycle tests add a `Probe` to a runtime, open it by name, then click, close or
// reopen it. The probe's counters belong to the screen object and its controls to the open window,
// so comparing the two shows what survives a close. The control tests need no runtime: they put a
// `Control` on a bare widget and look at the Qt widget behind it.
struct TickLog {
    std::vector<qint64> at;
};

// The callback holds references to `clock` and `log`, so both must outlive the timer; callers
// declare them first, as locals are destroyed in reverse order.
std::unique_ptr<Timer> makeTimer(VirtualClock& clock, TickLog& log, int interval, bool running) {
    const ControlDesign design{
        .name = "Timer1", .kind = Kind::Timer, .enabled = running, .interval = interval};
    return std::make_unique<Timer>(design, clock, [&] { log.at.push_back(clock.nowMs()); });
}

} // namespace

TEST(Timers, EnablingARunningTimerKeepsItsCountdownAndEnablingAStoppedOneStartsAFullInterval) {
    VirtualClock clock;
    TickLog log;
    auto timer = makeTimer(clock, log, 100, true);
    clock.advance(50);
    timer->setEnabled(true); // already running: the tick stays at 100
    // A countdown begun afresh at 50 would tick at 150, which is exactly where the clock now
    // stands, so the log would show 150 instead of 100.
    clock.advance(100);      // now 150
    EXPECT_EQ(log.at, (std::vector<qint64>{100}));
    // Stopping at 150 forgets the 50 ms left until the tick at 200. The restart at 170 counts a
    // full 100, giving 270 and 370; the next one, 470, lies beyond the end at 400.
    timer->setEnabled(false);
    clock.advance(20); // 170
    timer->setEnabled(true);
    clock.advance(230); // 400
    EXPECT_EQ(log.at, (std::vector<qint64>{100, 270, 370}));
}

TEST(Timers, DueTicksFireInTimeOrderAndATickMayStopItsOwnTimer) {
    VirtualClock clock;
    std::vector<std::string> order;
    const ControlDesign fast{.name = "fast", .kind = Kind::Timer, .interval = 30};
    const ControlDesign slow{.name = "slow", .kind = Kind::Timer, .interval = 50};
    // Declared before they are made, so that the slow timer's callback can capture `b` by
    // reference and reset it.
    std::unique_ptr<Timer> a, b;
    a = std::make_unique<Timer>(fast, clock,
                                [&] { order.push_back("fast@" + std::to_string(clock.nowMs())); });
    b = std::make_unique<Timer>(slow, clock, [&] {
        // Logged before the reset: the callback is still running when its own timer is destroyed,
        // so nothing captured may be touched after that.
        order.push_back("slow@" + std::to_string(clock.nowMs()));
        b.reset(); // a tick that closes its screen destroys its own timer
    });
    // One advance spans the ticks of both timers, so the clock has to order them across timers and
    // not finish one timer first. The slow timer would be due again at 100; its absence from the
    // list shows that destroying it took it off the clock.
    clock.advance(120);
    EXPECT_EQ(order,
              (std::vector<std::string>{"fast@30", "slow@50", "fast@60", "fast@90", "fast@120"}));
}

namespace {

// Boxes that take a while to answer: time passes while they are open.
class SlowBoxes : public Boxes {
  public:
    explicit SlowBoxes(VirtualClock& clock) : clock_(clock) {}
    // Advancing the clock from inside the box makes timers fall due while the handler that opened
    // the box has not yet returned, as happens with a real modal box.
    void message(QWidget*, const QString&) override { clock_.advance(1000); }
    QString input(QWidget*, const QString&, int) override {
        clock_.advance(1000);
        return {};
    }
    bool retry(QWidget*, const QString&) override { return false; }
    void busy(QWidget*, const QString&, const std::function<void()>& work) override { work(); }

  private:
    // This has to be the same clock the runtime uses, or time spent in a box would bring none of
    // its timers due.
    VirtualClock& clock_;
};

// Measures are in twips, 15 to the pixel, so 3000 by 1500 makes a window of 200 by 100. The two
// `na` entries form a control array: they share a name and are told apart by `index`.
const ScreenDesign kProbeDesign{
    .name = "probe",
    .caption = "Probe",
    .width = 3000,
    .height = 1500,
    .controls =
        {
            {.name = "Label1",
             .kind = Kind::Label,
             .caption = "design",
             .rect = {150, 150, 1500, 300}},
            {.name = "na",
             .kind = Kind::Label,
             .index = 0,
             .caption = "a",
             .rect = {150, 600, 600, 300}},
            {.name = "na",
             .kind = Kind::Label,
             .index = 1,
             .caption = "b",
             .rect = {900, 600, 600, 300}},
            {.name = "Timer1", .kind = Kind::Timer, .interval = 100},
        },
};

// A screen with a variable of its own, a control array and a timer; a click
// on Label1 hands over to the screen named in `next`.
class Probe : public Screen {
  public:
    // Handlers are registered once, with the screen object, and not at each opening; they go on
    // serving the new controls when the screen is closed and opened again.
    explicit Probe(Runtime& rt) : Screen(rt, kProbeDesign) {
        onTick("Timer1", [this] {
            // Counted before the box opens, so the tick that opens a box is in the count even
            // while the box holds its handler up.
            ++ticks;
            if (boxOnTick)
                message(QStringLiteral("box"));
        });
        onArrayClick("na", [this](int i) { clicked.push_back(i); });
        // `next` is read at the click, so a test can change the target after the screen has been
        // built.
        onClick("Label1", [this] { switchTo(next); });
    }
    // Counts real openings; raising a screen that is already open must leave it alone.
    void load() override { ++loads; }
    int loads = 0, ticks = 0;
    bool boxOnTick = false;
    const char* next = "main";
    std::vector<int> clicked;
};

} // namespace

TEST(Timers, TicksDueWhileABoxIsOpenAreDroppedAndTheCadenceGoesOn) {
    VirtualClock clock;
    SlowBoxes boxes(clock);
    CountingBeeper beeper;
    Random random(1, {});
    Runtime rt({clock, boxes, beeper, random}, false);
    rt.setOnEnd([] {});
    auto& probe = rt.add<Probe>();
    rt.open(QStringLiteral("probe"));
    probe.boxOnTick = true;
    clock.advance(100); // tick 1 opens a box for a second: ticks 200..1100 are dropped
    // Cleared so that the tick at 1200 opens no second box, which would move the clock on by
    // another second.
    probe.boxOnTick = false;
    EXPECT_EQ(probe.ticks, 1);
    clock.advance(100); // 1200
    // Ten ticks fell due inside the box, at 200 to 1100. Had they been queued rather than dropped,
    // the count would have jumped past 2.
    EXPECT_EQ(probe.ticks, 2);
}

TEST(ScreenLifecycle, VariablesOutliveACloseAndControlsComeBackToTheDesign) {
    Harness h;
    auto& probe = h.rt().add<Probe>();
    h.open("probe");
    EXPECT_EQ(probe.loads, 1);
    probe.c("Label1").setCaption(QStringLiteral("changed"));
    probe.c("Label1").setLeft(-75.5);
    h.click("probe", "na", 1);
    // Ticks fall at 100 and 200, and the close comes halfway to the third.
    h.advance(250);
    h.rt().close(probe);
    h.flush();
    EXPECT_FALSE(probe.isOpen());
    EXPECT_EQ(h.clock.activeTimers(), 0) << "closing ends the screen's timers";
    // A timer that had outlived the close would have ticked about ten more times in this second.
    h.advance(1000);
    EXPECT_EQ(probe.ticks, 2);

    h.open("probe");
    EXPECT_EQ(probe.loads, 2);
    // The count neither starts again at 0 nor grows by the reopening itself: it is a member of the
    // screen object, which the close leaves in place.
    EXPECT_EQ(probe.ticks, 2);
    EXPECT_EQ(probe.clicked, std::vector<int>{1});
    EXPECT_EQ(probe.c("Label1").caption(), QStringLiteral("design"));
    EXPECT_EQ(probe.c("Label1").left(), 150);
    // An element's widget is named with its index in parentheses, the form in which failed lookups
    // report it too.
    EXPECT_EQ(probe.c("na", 1).widget()->objectName(), QStringLiteral("na(1)"));
    EXPECT_EQ(probe.window()->size(), QSize(200, 100));
}

TEST(ScreenLifecycle, OpeningAnOpenScreenOnlyRaisesItAndClosingTheLastWindowEndsTheGame) {
    Harness h;
    auto& probe = h.rt().add<Probe>();
    h.open("probe");
    h.open("probe");
    EXPECT_EQ(probe.loads, 1);
    // Closed through the widget and not through the runtime's `close`, so the runtime has to
    // notice by itself that its last window has gone.
    probe.window()->close(); // the close box
    h.flush();
    EXPECT_FALSE(probe.isOpen());
    EXPECT_TRUE(h.ended);
}

TEST(ScreenLifecycle, HandingOverOpensTheNextScreenBeforeClosingSoTheGameGoesOn) {
    Harness h;
    h.rt().add<Probe>();
    h.open("probe");
    // The probe is the one open window here. Closing it before "main" is open would leave none for
    // a moment, and that ends the game.
    h.click("probe", "Label1");
    EXPECT_EQ(h.openScreens(), QStringList{QStringLiteral("main")});
    EXPECT_FALSE(h.ended);
}

namespace {
// What a screen reader is told a widget is called.
QString spokenName(const Control& control) {
    // Qt may have no accessible interface for a widget; the placeholder text keeps that case apart
    // from an interface that gives an empty name.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control.widget());
    return a ? a->text(QAccessible::Name) : QStringLiteral("<no accessible interface>");
}
} // namespace

TEST(ScreenLifecycle, ControlsAreRealWidgetsNamedAfterThemWithAccessibleCaptions) {
    Harness h;
    h.open("main");
    const Control& button = h.c("main", "Command1");
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(button.widget()));
    EXPECT_EQ(button.widget()->objectName(), QStringLiteral("Command1"));
    EXPECT_EQ(spokenName(button), QStringLiteral("連打コーナーへ"));
    Control& label = h.c("main", "Label6");
    EXPECT_EQ(spokenName(label), QString()) << "an empty caption reads as empty, not as the name";
    // Set and then emptied again, because the spoken name has to follow each change of caption and
    // not just the first.
    label.setCaption(QStringLiteral("x"));
    EXPECT_EQ(spokenName(label), QStringLiteral("x"));
    label.setCaption(QString());
    EXPECT_EQ(spokenName(label), QString());
    Control& quit = h.c("main", "Command5");
    // Qt serves buttons and labels through different accessible interfaces, so the empty caption
    // is checked for a button as well.
    quit.setCaption(QString());
    EXPECT_EQ(spokenName(quit), QString());
}

TEST(Pictures, AreSharedByReferenceAndComparedByIdentity) {
    const Picture a = loadPicture("main_Command1.svg");
    const Picture b = loadPicture("main_Command1.svg");
    EXPECT_FALSE(a->pixmap.isNull());
    EXPECT_EQ(a->pixmap.size(), QSize(48, 56));
    EXPECT_NE(a, b) << "two loads are two pictures";
    Harness h;
    h.open("main");
    // Hands over the reference, not a copy of the pixels, so the two controls now compare equal
    // although two loads of the same file do not.
    h.c("main", "Command2").setPicture(h.c("main", "Command1").picture());
    EXPECT_EQ(h.c("main", "Command2").picture(), h.c("main", "Command1").picture());
    // A file that cannot be found still gives a picture object, with a null pixmap inside, so the
    // result can be dereferenced.
    EXPECT_TRUE(loadPicture("no_such_picture.svg")->pixmap.isNull());
}

TEST(Pictures, APictureControlIsReadOutByTheNameOfWhatItShowsAndFollowsItsPicture) {
    const ControlDesign design{.name = "gazou",
                               .kind = Kind::Picture,
                               .index = 3,
                               .rect = {0, 0, 600, 600},
                               .picture = "main_Command1.svg",
                               .pictureName = "穴"};
    QWidget parent;
    Control hole(design, &parent);
    EXPECT_EQ(spokenName(hole), QStringLiteral("穴"));
    // The second argument is the name read out for the picture; the new picture's name replaces
    // the `pictureName` of the design.
    hole.setPicture(loadPicture("main_Command2.svg", QStringLiteral("ソロ土竜")));
    EXPECT_EQ(spokenName(hole), QStringLiteral("ソロ土竜"));
    hole.setPicture(nullptr);
    EXPECT_EQ(spokenName(hole), QString()) << "no picture reads as empty, not as the name";
}

TEST(RandomSource, SeededDrawsRepeatAndReseedsAtTheSameInstantDiffer) {
    // The reseeding source always answers 99, like a clock that has not moved between two calls.
    Random a(7, [] { return quint64(99); });
    Random b(7, [] { return quint64(99); });
    for (int i = 0; i < 1000; ++i) {
        const double x = a.next();
        ASSERT_GE(x, 0.0);
        // The upper bound is exclusive because draws get scaled as int(next() * n), where 1.0
        // would give n itself.
        ASSERT_LT(x, 1.0);
        ASSERT_EQ(x, b.next());
    }
    a.randomize();
    const double first = a.next();
    a.randomize(); // same instant
    // Both reseeds got the same 99, so the generator has to take in something besides the instant,
    // or the two first draws would be equal.
    EXPECT_NE(first, a.next());
}

TEST(ProgressBars, ShowHowFullTheyAreAndNeverABusyOrStaleBar) {
    QWidget parent;
    Control bar({.name = "enemi", .kind = Kind::ProgressBar, .rect = {0, 0, 1500, 300}}, &parent);
    auto* shown = qobject_cast<QProgressBar*>(bar.widget());
    ASSERT_TRUE(shown);
    // The control keeps the numbers it is given and the widget gets them fitted to its range: 50
    // of 40 is shown as 40, and -5 as 0.
    const struct {
        int max, value;
        int shownMax, shownValue;
    } cases[] = {
        {40, 25, 40, 25}, {40, 50, 40, 40}, {40, -5, 40, 0},
        {0, 0, 1, 0},     {-7, 3, 1, 0},    {999, 999, 999, 999},
    };
    // One bar goes through all the cases. QProgressBar ignores a value outside its range, so 50 of
    // 40 passed on unfitted would leave the 25 of the case before on show.
    for (const auto& k : cases) {
        bar.setMax(k.max);
        bar.setValue(k.value);
        EXPECT_EQ(bar.max(), k.max);
        EXPECT_EQ(bar.value(), k.value);
        EXPECT_EQ(shown->minimum(), 0);
        // Qt draws a moving busy bar when minimum and maximum are both 0, so a max of 0 or less is
        // shown as an empty bar of 0 out of 1.
        EXPECT_EQ(shown->maximum(), k.shownMax) << k.max << " " << k.value;
        EXPECT_EQ(shown->value(), k.shownValue) << k.max << " " << k.value;
    }
}

TEST(Labels, ACaptionThatStartsWithBlanksWrapsAfterThemWhenItDoesNotFit) {
    QWidget parent;
    Control label({.name = "Label3",
                   .kind = Kind::Label,
                   .caption = "         READY...",
                   .rect = {0, 0, 6855, 3975},
                   .font = {"ＭＳ Ｐゴシック", 72}},
                  &parent);
    EXPECT_EQ(label.caption(), QStringLiteral("         READY..."));
    EXPECT_EQ(label.widget()->accessibleName(), QStringLiteral("         READY..."));
    auto* shown = qobject_cast<QLabel*>(label.widget());
    // Sets the caption first and then asks how tall the label would be at its own width, so lines
    // can be compared without showing a window.
    const auto height = [&](const char* caption) {
        label.setCaption(QString::fromUtf8(caption));
        return shown->heightForWidth(shown->width());
    };
    const int oneLine = height("GO");
    EXPECT_GT(height("         READY..."), oneLine) << "the word goes to a second line";
    // Leading blanks alone must not cause a break; it takes a caption wider than the label.
    EXPECT_EQ(height("  GO"), oneLine) << "a caption that fits stays on one line";
}

TEST(Labels, ACharacterTheFaceDrawsBlankIsShownInAFaceThatDrawsItAndOnlyWhileNeeded) {
    QWidget parent;
    Control label({.name = "Label5",
                   .kind = Kind::Label,
                   .rect = {0, 0, 4215, 375},
                   .font = {"ＭＳ Ｐゴシック", 18}},
                  &parent);
    // Taken before any caption is set, as the font to which the label has to return.
    const QFont design = label.widget()->font();
    const auto face = [&] {
        const QFont f = label.widget()->font();
        return f.families().value(0, f.family());
    };
    const struct {
        QString caption;
        bool designFace; // one the design's face draws without gaps
    } cases[] = {{QStringLiteral("スコア"), true},
                 {QStringLiteral("高得点おめで\u3327ヽ(≧▽≦)ノ"), false},
                 {QStringLiteral("30"), true}};
    for (const auto& k : cases) {
        label.setCaption(k.caption);
        // Goes by code points and not by UTF-16 units, so a character made of two units would be
        // looked up whole.
        for (const char32_t ch : k.caption.toUcs4())
            EXPECT_FALSE(drawsBlank(label.widget()->font(), ch)) << face().toStdString();
        // Which face steps in for the middle caption is left open; it just has to draw every
        // character, at the same pixel size.
        if (k.designFace) {
            EXPECT_EQ(face(), design.families().value(0)) << k.caption.toStdString();
        }
        EXPECT_EQ(label.widget()->font().pixelSize(), design.pixelSize());
        EXPECT_EQ(label.caption(), k.caption);
    }
}

TEST(Clicks, AnOptionButtonReportsBeingChosenHoweverAndAHiddenControlTakesNoClicks) {
    QWidget parent;
    Control first({.name = "Option1", .kind = Kind::OptionButton, .rect = {0, 0, 900, 255}},
                  &parent);
    Control second({.name = "Option2", .kind = Kind::OptionButton, .rect = {0, 300, 900, 255}},
                   &parent);
    std::vector<int> chosen;
    first.onClick([&] {
        chosen.push_back(1);
        return true;
    });
    second.onClick([&] {
        chosen.push_back(2);
        return true;
    });
    // `toggle` changes the state without emitting `clicked`, so the control has to report from the
    // change of state.
    qobject_cast<QRadioButton*>(first.widget())->toggle(); // as assistive technology does
    qobject_cast<QRadioButton*>(second.widget())->toggle();
    // Choosing the second button unchecks the first, which is a change of state too; reporting
    // that one as well would add another 1 to the list.
    EXPECT_EQ(chosen, (std::vector<int>{1, 2}));
    EXPECT_FALSE(first.checked()) << "one group";

    Control button({.name = "Command6", .kind = Kind::Button, .rect = {0, 600, 900, 375}}, &parent);
    int clicks = 0;
    button.onClick([&] {
        ++clicks;
        return true;
    });
    auto* pushed = qobject_cast<QAbstractButton*>(button.widget());
    pushed->click();
    button.setVisible(false);
    // Qt's `click()` looks at whether a button is enabled, not at whether it is shown, so the
    // control itself has to refuse. It cannot go by `isVisible()`, because the parent is never
    // shown and the first click still counts.
    pushed->click();
    EXPECT_EQ(clicks, 1);
}

TEST(SlowWork, ABoxShowsOnlyWhenTheWorkLastsASecondAndNothingOfTheScreensRunsMeanwhile) {
    Harness h;
    auto& probe = h.rt().add<Probe>();
    h.open("probe");
    struct Case {
        qint64 takes;
        QStringList boxes;
    };
    // The limit is inclusive: 999 ms shows no box, 1000 ms does.
    const Case cases[] = {{0, {}},
                          {999, {}},
                          {1000, {QStringLiteral("保存しています…")}},
                          {2500, {QStringLiteral("保存しています…")}}};
    for (const Case& c : cases) {
        h.boxes.busyBoxes.clear();
        h.boxes.owners.clear();
        h.boxes.busyTimes = {c.takes};
        const qint64 start = h.clock.nowMs();
        const int ticks = probe.ticks;
        int runs = 0;
        bool clickRan = false;
        // Runs during the work and tries to deliver a second handler to the same screen; `deliver`
        // answers false when it refuses one.
        h.boxes.onBusy = [&](const QString&) {
            clickRan = h.rt().deliver(probe, probe.window(), [] {});
        };
        EXPECT_TRUE(h.rt().deliver(probe, probe.window(), [&] {
            h.rt().whileBusy(QStringLiteral("保存しています…"), [&] { ++runs; });
        }));
        EXPECT_EQ(runs, 1) << c.takes;
        EXPECT_EQ(h.boxes.busyBoxes, c.boxes) << c.takes;
        // `whileBusy` adds no waiting of its own, whether a box shows or not.
        EXPECT_EQ(h.clock.nowMs() - start, c.takes);
        EXPECT_EQ(probe.ticks, ticks) << "ticks that fall due during the work are dropped";
        EXPECT_FALSE(clickRan) << "a click during the work is refused";
        if (!c.boxes.isEmpty()) {
            EXPECT_EQ(h.boxes.owners, std::vector<QWidget*>{probe.window()});
        }
    }
    // The four cases take 0 + 999 + 1000 + 2500 = 4499 ms, and every tick in that time was
    // dropped. The next one is due at 4500, inside these 100 ms.
    h.advance(100);
    EXPECT_EQ(probe.ticks, 1) << "the timer goes on afterwards";
}

TEST(NameLookupsDeathTest, AMisspeltNameStopsTheProgramWithTheNameInEveryBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the test program runs Qt's threads
    struct Case {
        const char* what;
        std::function<void(Harness&)> lookUp;
        const char* says;
    };
    // `says` is matched as a regular expression, hence the escaped parentheses. A screen that
    // exists but is closed gets a different message from a name that is unknown.
    const Case cases[] = {
        {"control", [](Harness& h) { h.c("probe", "Label9"); }, "probe has no control Label9"},
        {"array index", [](Harness& h) { h.c("probe", "na", 7); },
         "probe has no control na\\(7\\)"},
        {"timer", [](Harness& h) { h.screen("probe").timer("Timer2"); },
         "probe has no timer Timer2"},
        {"closed screen", [](Harness& h) { h.c("main", "Command1"); }, "main is not open"},
        {"screen", [](Harness& h) { h.rt().screen(QStringLiteral("proeb")); },
         "No screen named proeb"},
        {"screen opened", [](Harness& h) { h.open("mian"); }, "No screen named mian"},
        // Stopped before the close, which would end the game with its last window.
        {"screen handed over to",
         [](Harness& h) {
             h.screen<Probe>("probe").next = "mian";
             h.click("probe", "Label1");
         },
         "No screen named mian"},
    };
    // The harness is built inside the statement because that runs in a child process, which is the
    // one that dies; each case thus starts from a fresh runtime.
    for (const Case& c : cases)
        EXPECT_DEATH(
            {
                Harness h;
                h.rt().add<Probe>();
                h.open("probe");
                c.lookUp(h);
            },
            c.says)
            << c.what;
}

TEST(OneHandlerAtATime, APressOnAClosedWindowNeverReachesTheScreenOpenedAfresh) {
    Harness h;
    auto& probe = h.rt().add<Probe>();
    // Keeps a second window open, so that closing the probe below does not end the game.
    h.open("main");
    h.open("probe");
    const QPointer<QWidget> old = probe.c("na", 0).widget();
    h.rt().close(probe);
    h.open("probe"); // a fresh window, while the closed one waits to be freed
    // The pointer clears itself when the widget is freed. Without a button that is still alive,
    // the presses below would prove nothing.
    ASSERT_TRUE(old);
    for (void (*press)(QWidget*) :
         {shell::presses::mouseClick, shell::presses::keyClick, shell::presses::accessiblePress})
        press(old);
    // `clicked` belongs to the screen object, which both windows share, so a press that got
    // through from the old one would be seen here.
    EXPECT_TRUE(probe.clicked.empty());
    h.click("probe", "na", 0);
    EXPECT_EQ(probe.clicked, std::vector<int>{0});
}
