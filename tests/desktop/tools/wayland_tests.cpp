// SPDX-License-Identifier: GPL-3.0-or-later
// The game on a Wayland desktop, run by wayland_session.sh inside a headless
// compositor: started as the program starts (its platform chosen by
// shell::prepareStart), once with XWayland beside the compositor and once
// without. WAKUMOKO_EXPECTED_PLATFORM names the platform it should be on.

#include "forms/QtServices.h"
#include "forms/TestServices.h"
#include "shell/CommandLine.h"
#include "shell/Game.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDevice>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A game on the virtual clock, so that no screen's timer runs while the
// tests look, and on scripted boxes or the window system's real ones.
struct Session : forms::ScriptedServices {
    QTemporaryDir dir;
    forms::QtBoxes realBoxes;
    shell::Game game;
    explicit Session(bool withRealBoxes)
        : game(forms::Services{clock, withRealBoxes ? realBoxes : static_cast<forms::Boxes&>(boxes),
                               beeper, random},
               dir.filePath(QStringLiteral("r.xlsx")), true, 0) {
        game.runtime().setOnEnd([] {});
    }
    forms::Screen& open(const QString& name) {
        game.runtime().open(name);
        return game.runtime().screen(name);
    }
};

// Whether the compositor gave the session a keyboard: weston's headless
// backend gives none (no seat), and Qt's Wayland plugin of Qt 6.4 then
// crashes on the first key event that reaches a text field.
bool hasKeyboard() {
    const auto devices = QInputDevice::devices();
    return std::any_of(devices.begin(), devices.end(), [](const QInputDevice* d) {
        return d->type() == QInputDevice::DeviceType::Keyboard;
    });
}

bool onXWayland() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

TEST(WaylandSession, StartsOnTheExpectedPlatform) {
    EXPECT_EQ(QGuiApplication::platformName(), qEnvironmentVariable("WAKUMOKO_EXPECTED_PLATFORM"));
}

TEST(WaylandSession, EveryScreenOpensWithItsTitle) {
    Session s(false); // the boards say "no entries yet" in a box as they open
    for (const QString& name : s.game.runtime().screenNames()) {
        forms::Screen& screen = s.open(name);
        ASSERT_TRUE(screen.isOpen()) << name.toStdString();
        EXPECT_TRUE(screen.window()->isVisible()) << name.toStdString();
        EXPECT_EQ(screen.window()->windowHandle()->title(),
                  QString::fromUtf8(screen.design().caption))
            << name.toStdString();
        s.game.runtime().endSystem();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(WaylandSession, OnXWaylandAWindowKeepsItsDesignPosition) {
    if (!onXWayland())
        GTEST_SKIP() << "Wayland leaves a window's place to the compositor";
    Session s(false);
    forms::Screen& main = s.open(QStringLiteral("main"));
    ASSERT_TRUE(main.design().position);
    const QPoint design(main.design().position->left / 15, main.design().position->top / 15);
    // The compositor's window manager sees the window before it answers.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.window()));
    // A window manager that ignores the program's gravity puts the frame
    // there (weston does), the others the inner area.
    const QPoint inner = main.window()->geometry().topLeft();
    const QPoint frame = main.window()->frameGeometry().topLeft();
    EXPECT_TRUE(inner == design || frame == design)
        << "inner " << inner.x() << "," << inner.y() << " frame " << frame.x() << "," << frame.y()
        << " design " << design.x() << "," << design.y();
}

TEST(WaylandSession, AnInputBoxStandsOverItsWindowAndTakesText) {
    Session s(true);
    forms::Screen& main = s.open(QStringLiteral("main"));
    const QWindow* boxParent = nullptr;
    bool boxShown = false;
    // Runs once the box's own event loop turns: types as the player would.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!box)
                return;
            boxShown = box->isVisible();
            boxParent = box->windowHandle()->transientParent();
            QLineEdit* edit = box->findChild<QLineEdit*>();
            edit->setFocus();
            if (hasKeyboard()) {
                QTest::keyClicks(edit, QStringLiteral("taro"));
            } else {
                // No seat, no keyboard: text comes as an input method
                // commits it.
                QInputMethodEvent commit;
                commit.setCommitString(QStringLiteral("taro"));
                QCoreApplication::sendEvent(edit, &commit);
            }
            box->accept();
        },
        Qt::QueuedConnection);
    const QString typed =
        s.realBoxes.input(main.window(), QStringLiteral("名前を入れてください"), 10);
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(boxParent, main.window()->windowHandle());
    EXPECT_EQ(typed, QStringLiteral("taro"));
}

int main(int argc, char* argv[]) {
    shell::prepareStart(argc, argv);
    QApplication app(argc, argv);
    shell::setUpApplication(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
