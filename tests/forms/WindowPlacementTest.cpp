// SPDX-License-Identifier: GPL-3.0-or-later
// Windows open at their design position where they fit and are moved onto the
// screen where they would not.

#include "forms/Window.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace forms;

// Checks how windows are kept on screen, first as plain arithmetic on rectangles through
// `keptInside`, then with a real `Window` on the primary screen. The top left corner wins: a
// window larger than the area starts at the area's origin and sticks out at the far side. The
// window's design is in twips, 15 to the pixel, and the results are in pixels.
TEST(WindowPlacement, AWindowIsMovedJustInsideTheAreaWhereItWouldNotFit) {
    const QRect area(0, 0, 640, 512); // 1280 × 1024 at scale 2
    // For "too far right", 171 + 505 passes 640, so the left edge becomes 640 - 505 = 135.
    const struct {
        const char* what;
        QRect window;
        QPoint expected;
    } cases[] = {
        {"fits: stays", {171, 56, 400, 297}, {171, 56}},
        {"too far right", {171, 56, 505, 297}, {135, 56}},
        {"too low", {151, 110, 471, 446}, {151, 66}},
        {"both", {600, 500, 100, 100}, {540, 412}},
        {"left of and above the area", {-30, -5, 100, 100}, {0, 0}},
        {"wider than the area", {171, 56, 700, 297}, {0, 56}},
        {"larger than the area", {171, 56, 700, 600}, {0, 0}},
        {"exactly the area", {10, 10, 640, 512}, {0, 0}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(keptInside(k.window, area), k.expected) << k.what;
    EXPECT_EQ(keptInside({700, 80, 100, 100}, {640, 30, 800, 570}), QPoint(700, 80))
        << "a second screen's area";
    // This area ends at 640 + 800 = 1440, so the left edge becomes 1340.
    EXPECT_EQ(keptInside({1400, 80, 100, 100}, {640, 30, 800, 570}), QPoint(1340, 80));
}

TEST(WindowPlacement, AScreenWithAPositionOpensInsideTheAvailableArea) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect's `bottomRight` is the last pixel inside, hence the added (1, 1).
    const struct {
        const char* what;
        Rect position; // twips
        QPoint expected;
    } cases[] = {
        {"where it fits", {2565, 840}, {171, 56}},
        {"off the right and bottom",
         {(available.right() - 100) * 15, (available.bottom() - 50) * 15},
         available.bottomRight() - QPoint(505, 297) + QPoint(1, 1)},
    };
    for (const auto& k : cases) {
        Window window({.name = "main",
                       .caption = "Form1",
                       .width = 7575,
                       .height = 4455,
                       .position = k.position});
        EXPECT_EQ(window.geometry(), QRect(k.expected, QSize(505, 297))) << k.what;
    }
}
