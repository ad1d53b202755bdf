// SPDX-License-Identifier: GPL-3.0-or-later
// The input-method test program: one QApplication on the X display that
// ibus_session.sh prepares, with Qt's ibus plugin serving the text boxes.
// Exits 77 (skipped) when that plugin is not installed.

#include "shell/CommandLine.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QStringLiteral("xcb") ||
        qgetenv("QT_IM_MODULE") != "ibus") {
        std::fprintf(stderr, "Run this program under tests/ime/ibus_session.sh.\n");
        return 1;
    }
    const QString plugin =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) +
        QStringLiteral("/platforminputcontexts/libibusplatforminputcontextplugin.so");
    if (!QFileInfo::exists(plugin)) {
        std::printf("SKIPPED: Qt's ibus plugin %s is not installed\n", qPrintable(plugin));
        return 77;
    }
    shell::setUpApplication(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
