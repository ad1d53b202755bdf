// SPDX-License-Identifier: GPL-3.0-or-later
// The boxes the player sees: Qt dialogs, in Japanese whatever the system's
// language, titled with the program's name.

#include "forms/QtServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct SeenBox {
    QString title;
    QStringList buttons;
    bool icon = false;
};

// Looks at the box that `show` opens, then closes it with Escape's answer.
template <typename Show> SeenBox lookAtBox(Show show) {
    SeenBox seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        seen.title = box->windowTitle();
        for (auto* b : box->findChildren<QAbstractButton*>())
            if (b->isVisible())
                seen.buttons << b->text().remove(u'&');
        seen.buttons.sort();
        if (auto* message = qobject_cast<QMessageBox*>(box))
            seen.icon = !message->iconPixmap().isNull();
        box->reject();
    });
    show();
    return seen;
}

} // namespace

TEST(QtBoxes, SpeakJapaneseAndCarryTheProgramsName) {
    forms::QtBoxes boxes;
    bool retried = true;
    const SeenBox retry = lookAtBox([&] { retried = boxes.retry(QStringLiteral("使用中")); });
    EXPECT_FALSE(retried);
    EXPECT_EQ(retry.buttons, (QStringList{QStringLiteral("キャンセル"), QStringLiteral("再試行")}));
    EXPECT_EQ(retry.title, QStringLiteral("ワクモコ"));

    QString typed = QStringLiteral("unchanged");
    const SeenBox input = lookAtBox([&] { typed = boxes.input(QStringLiteral("名前"), 10); });
    EXPECT_EQ(typed, QString()) << "a cancelled input box gives the empty text";
    EXPECT_EQ(input.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("キャンセル")}));
    EXPECT_EQ(input.title, QStringLiteral("ワクモコ"));
}

TEST(QtBoxes, AMessageShowsItsTextAndOkWithoutAnIcon) {
    forms::QtBoxes boxes;
    const SeenBox message = lookAtBox([&] { boxes.message(QStringLiteral("ランキング外でした")); });
    EXPECT_EQ(message.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(message.title, QStringLiteral("ワクモコ"));
    EXPECT_FALSE(message.icon);
}
