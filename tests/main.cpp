// SPDX-License-Identifier: GPL-3.0-or-later
// The test program: one QApplication (offscreen) for every test.

#include "forms/Look.h"
#include "shell/CommandLine.h"

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Whatever a test saves in the user's folders goes to a test folder.
    QStandardPaths::setTestModeEnabled(true);
    shell::setUpApplication(app);
    // As a runtime would: also tests that build controls without one see the
    // game's look.
    forms::installClassicLook();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
