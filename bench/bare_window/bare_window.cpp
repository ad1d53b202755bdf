// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of bench/menu_bench: a bare Qt window of the main menu's size
// (505 x 297) with a label of Japanese text that moves, as the menu's
// greeting does (every 70 ms). It links Qt Widgets alone.

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(505, 297);
    QLabel label(QStringLiteral("ワクモコ　いらっしゃいませっ"), &window);
    label.move(20, 20);
    QTimer moving;
    QObject::connect(&moving, &QTimer::timeout, &label,
                     [&label] { label.move(20 + (label.x() - 20 + 4) % 200, label.y()); });
    moving.start(70);
    window.show();
    return app.exec();
}
