// SPDX-License-Identifier: GPL-3.0-or-later
// The store's in-process tests on their own, on Qt Core alone, so that they can run under
// ThreadSanitizer without the windowing parts of Qt.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
