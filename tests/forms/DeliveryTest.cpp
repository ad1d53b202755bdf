// SPDX-License-Identifier: GPL-3.0-or-later
// One handler at a time, whatever the source of the event: nothing of any
// screen runs while a box is open, a closed screen's controls take no events,
// and a window closed under a running handler stays until that handler, and
// every handler below it, has returned.

#include "Harness.h"

#include "forms/Runtime.h"
#include "ikusei/IkuseiSelect.h"

#include <QPointer>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using forms::Kind;

namespace {

const struct Way {
    const char* name;
    void (*press)(QWidget*);
} kWays[] = {
    {"assistive technology", shell::presses::accessiblePress},
    {"mouse", shell::presses::mouseClick},
    {"keyboard", shell::presses::keyClick},
};

} // namespace

TEST(OneHandlerAtATime, WhileACareBoxIsOpenNoPressOfAnyKindReachesAnyScreen) {
    // Pressed during the training's box and during the breakdown's box that a
    // rest brings: "タイトル画面へ" closed the screen under the open box.
    const struct {
        const char* action;
        QString duringBox;
    } boxes[] = {{"Command1", u"筋トレしました＆ストレスが溜まりました"_s},
                 {"Command2", u"ストレス減り過ぎで頭おかしくなりました"_s}};
    for (const auto& box : boxes)
        for (const Way& way : kWays) {
            SCOPED_TRACE(std::string(box.action) + " by " + way.name);
            Harness h;
            h.open("ikusei1");
            h.click("ikusei1", "Command7"); // the arena's entrance opens on top
            QWidget* toTitle = h.c("ikusei1", "Command3").widget();
            QWidget* back = h.c("ikuseitute", "Command1").widget();
            QWidget* fight = h.c("ikuseitute", "Command2").widget();
            int boxesSeen = 0;
            h.boxes.onMessage = [&](const QString& text) {
                if (text != box.duringBox)
                    return;
                ++boxesSeen;
                for (QWidget* w : {toTitle, back, fight})
                    way.press(w);
                h.screen("ikusei1").window()->close(); // and the close box
                Harness::flush();                      // as the box's own event loop would
                EXPECT_EQ(h.openScreens(), QStringList({u"ikusei1"_s, u"ikuseitute"_s}));
            };
            h.click("ikusei1", box.action);
            EXPECT_EQ(boxesSeen, 1);
            EXPECT_EQ(h.boxes.messages.size(), std::string(box.action) == "Command1" ? 1 : 2);
            EXPECT_EQ(h.openScreens(), QStringList({u"ikusei1"_s, u"ikuseitute"_s}));
            EXPECT_NE(h.c("ikusei1", "hpp").caption(), u"10"_s) << "the handler ran to its end";

            h.boxes.onMessage = nullptr;
            way.press(toTitle); // with the box gone the same press works
            EXPECT_EQ(h.openScreens(), QStringList({u"ikusei"_s, u"ikuseitute"_s}));
        }
}

TEST(OneHandlerAtATime, AnOptionChosenWhileABoxIsOpenIsTakenBack) {
    Harness h;
    h.open("ikusei1");
    h.click("ikusei1", "Command7");
    auto& entrance = h.screen<ikusei::IkuseiSelect>("ikuseitute");
    auto checked = [&] {
        QStringList on;
        for (const char* option : {"Option1", "Option2", "Option3", "Option4"})
            if (h.c("ikuseitute", option).checked())
                on << QString::fromLatin1(option);
        return on;
    };
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        h.boxes.onMessage = [&](const QString&) {
            way.press(h.c("ikuseitute", "Option4").widget());
            shell::presses::accessibleAction(h.c("ikuseitute", "Option2").widget()); // "Toggle"
        };
        h.click("ikusei1", "Command1");
        EXPECT_EQ(checked(), QStringList{}) << "none was chosen, none is";
        EXPECT_EQ(entrance.sentaku, 0);
    }
    h.boxes.onMessage = nullptr;
    h.click("ikuseitute", "Option3");
    h.boxes.onMessage = [&](const QString&) {
        shell::presses::accessibleAction(h.c("ikuseitute", "Option4").widget());
    };
    h.click("ikusei1", "Command1");
    EXPECT_EQ(checked(), QStringList{u"Option3"_s});
    EXPECT_EQ(entrance.sentaku, 2);
    EXPECT_EQ(h.c("ikuseitute", "Image1").widget()->accessibleName(), u"ハル２２"_s);
}

TEST(OneHandlerAtATime, AHolePressedBeforeTheLastTickAndReleasedAfterItHitsNothing) {
    // The field ends by its clock, or the player closes its window, between
    // the press on a hole and its release.
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "window closed" : "clock ran out");
        Harness h;
        h.open("moguramain");
        h.click("moguramain", "Command1");
        h.advance(19'999);
        auto& field = h.screen("moguramain");
        QPointer<QWidget> hole = field.c("Image1", 3).widget();
        field.c("Image1", 3).setPicture(field.c("gazou", 1).picture()); // a mole
        shell::presses::mouseDown(hole);
        if (closeBox)
            field.window()->close();
        else
            h.clock.advance(1);
        ASSERT_FALSE(field.isOpen());
        ASSERT_TRUE(hole) << "freed only when control is back in the event loop";
        const int beeps = h.beeper.count;
        shell::presses::mouseUp(hole);
        EXPECT_EQ(h.beeper.count, beeps) << "no hit";
        Harness::flush();
        EXPECT_FALSE(hole) << "the closed window is freed";
        EXPECT_EQ(h.openScreens(), closeBox ? QStringList{} : QStringList{u"mogurahyouka"_s});
    }
}

namespace {

const forms::ScreenDesign kCloserDesign{
    .name = "closer",
    .caption = "Closer",
    .width = 3000,
    .height = 1500,
    .controls =
        {
            {.name = "Label1", .kind = Kind::Label, .caption = "design", .rect = {0, 0, 900, 300}},
            {.name = "Command1", .kind = Kind::Button, .rect = {0, 300, 900, 300}},
            {.name = "Command2", .kind = Kind::Button, .rect = {0, 600, 900, 300}},
            {.name = "Command3", .kind = Kind::Button, .rect = {0, 900, 900, 300}},
            {.name = "Timer1", .kind = Kind::Timer, .enabled = true, .interval = 100},
        },
};

// A screen whose handlers go on after closing it: after a close, after a
// close and reopening, and after a box that ends the system.
class Closer : public forms::Screen {
  public:
    explicit Closer(forms::Runtime& rt) : Screen(rt, kCloserDesign) {
        onClick("Command1", [this] {
            close();
            goOn();
        });
        onClick("Command2", [this] {
            close();
            open("closer");
            reopened = window();
            c("Label1").setCaption(u"fresh"_s);
        });
        onClick("Command3", [this] {
            message(u"box"_s);
            endSystem();
            goOn();
        });
        onTick("Timer1", [this] { ++ticks; });
    }
    void goOn() {
        Harness::flush(); // a box's event loop would free what it can here
        stillThere = closedWindow;
        c("Label1").setCaption(u"after close"_s);
        seen = c("Label1").caption();
        timer("Timer1").setEnabled(false);
        timer("Timer1").setEnabled(true);
    }
    QPointer<QWidget> closedWindow, stillThere, reopened;
    QString seen;
    int ticks = 0;
};

} // namespace

TEST(OneHandlerAtATime, AHandlerGoesOnHarmlesslyAfterClosingItsScreenWhichIsFreedAfterwards) {
    for (const char* button : {"Command1", "Command3"}) {
        SCOPED_TRACE(button);
        Harness h;
        auto& closer = h.rt().add<Closer>();
        h.open("closer");
        h.advance(100);
        EXPECT_EQ(closer.ticks, 1);
        closer.closedWindow = closer.window();
        shell::presses::mouseClick(closer.c(button).widget());
        EXPECT_TRUE(closer.stillThere) << "not freed under the handler";
        EXPECT_EQ(closer.seen, u"after close"_s);
        EXPECT_FALSE(closer.isOpen());
        EXPECT_TRUE(h.ended) << "its window was the last";
        h.advance(1000);
        EXPECT_EQ(closer.ticks, 1) << "a closed screen's timer never ticks, even re-enabled";
        EXPECT_EQ(h.clock.activeTimers(), 0);
        Harness::flush();
        EXPECT_FALSE(closer.closedWindow) << "freed once the handler returned";
    }
}

TEST(OneHandlerAtATime, ReopeningAScreenInItsOwnHandlerBuildsAFreshWindow) {
    Harness h;
    auto& closer = h.rt().add<Closer>();
    h.open("closer");
    QPointer<QWidget> first = closer.window();
    QWidget* firstButton = closer.c("Command2").widget();
    shell::presses::mouseClick(firstButton);
    Harness::flush();
    EXPECT_FALSE(first);
    ASSERT_TRUE(closer.isOpen());
    EXPECT_EQ(closer.window(), closer.reopened.data());
    EXPECT_EQ(closer.c("Label1").caption(), u"fresh"_s);
    h.advance(100);
    EXPECT_EQ(closer.ticks, 1) << "the fresh window's timer runs";
}
