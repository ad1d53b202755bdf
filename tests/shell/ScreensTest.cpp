// SPDX-License-Identifier: GPL-3.0-or-later
// Every screen's window builds offscreen at its design size, with every
// control of its design in place.

#include "Harness.h"

#include "shell/Snapshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QWindow>
#include <gtest/gtest.h>

TEST(Screens, EveryWindowBuildsAtItsDesignWithEveryControl) {
    Harness h;
    h.rt().setOnEnd([] {});
    for (const QString& name : h.rt().screenNames()) {
        h.rt().open(name);
        forms::Screen& screen = h.rt().screen(name);
        ASSERT_TRUE(screen.isOpen()) << name.toStdString();
        const auto& design = screen.design();
        EXPECT_EQ(screen.window()->size(), QSize(design.width / 15, design.height / 15))
            << name.toStdString();
        EXPECT_EQ(screen.window()->windowHandle()->title(), QString::fromUtf8(design.caption))
            << name.toStdString();
        for (const auto& d : design.controls) {
            if (d.kind == forms::Kind::Timer)
                EXPECT_NO_FATAL_FAILURE(screen.timer(d.name));
            else
                EXPECT_EQ(screen.c(d.name, d.index).widget()->parent(), screen.window());
        }
        const QImage picture = shell::grabScreen(screen.window()).toImage();
        EXPECT_FALSE(picture.isNull()) << name.toStdString();
        h.rt().endSystem();
        h.flush();
    }
}

TEST(Screens, WindowSystemsShowTheCaptionAloneAsTheTitle) {
    // A window system appends an application display name, once one is set,
    // to every window title ("Form1 — ワクモコ"); the desktop entry carries
    // the program's name instead.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral(WAKUMOKO_APP_ID));
}

TEST(Screens, SnapshotsWriteEveryScreenAtItsInnerSize) {
    QTemporaryDir dir;
    ASSERT_GT(shell::writeSnapshots(dir.path()).written, 0);
    const struct {
        const char* name;
        QSize size;
    } cases[] = {{"main", {505, 297}}, {"kakusi", {446, 469}}, {"kakusi2", {513, 495}}};
    for (const auto& k : cases)
        EXPECT_EQ(QImage(QDir(dir.path()).filePath(QString::fromLatin1(k.name) + ".png")).size(),
                  k.size)
            << k.name;
}
