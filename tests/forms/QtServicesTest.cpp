// SPDX-License-Identifier: GPL-3.0-or-later
// The boxes the player sees: Qt dialogs, in Japanese whatever the system's
// language, titled with the program's name, standing in front of the window
// of the screen that opened them.

#include "forms/QtServices.h"
#include "forms/Look.h"
#include "forms/Runtime.h"
#include "forms/TestServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>

using namespace forms;

namespace {

struct SeenBox {
    QString title;
    QStringList buttons;
    QStringList labels;
    bool icon = false;
    QWidget* parent = nullptr;
    QWindow* transientParent = nullptr; // what the window system is told it belongs to
    QRect geometry;
    Qt::WindowFlags flags;
    Qt::WindowModality modality = Qt::NonModal;
    bool stayedAfterClose = false;
    bool classic = false; // the screens' colours and style, whatever the desktop's
};

SeenBox seen(QDialog* box) {
    SeenBox s;
    s.title = box->windowTitle();
    for (auto* b : box->findChildren<QAbstractButton*>())
        if (b->isVisible())
            s.buttons << b->text().remove(u'&');
    s.buttons.sort();
    for (auto* l : box->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty())
            s.labels << l->text();
    if (auto* message = qobject_cast<QMessageBox*>(box))
        s.icon = !message->iconPixmap().isNull();
    s.parent = box->parentWidget();
    s.classic =
        box->style() == QApplication::style() &&
        box->palette().color(QPalette::Window) == classicPalette().color(QPalette::Window) &&
        box->palette().color(QPalette::WindowText) == classicPalette().color(QPalette::WindowText);
    if (box->windowHandle())
        s.transientParent = box->windowHandle()->transientParent();
    s.geometry = box->frameGeometry();
    s.flags = box->windowFlags();
    s.modality = box->windowModality();
    return s;
}

// Looks at every box that opens while it lives, from the event loop that the
// box runs, and answers it with Escape; whatever a test expects, no box is
// left open to block the test program. `onBox` may do more with each box
// first.
class BoxWatcher {
  public:
    explicit BoxWatcher(std::function<void(QDialog*)> onBox = {}) : onBox_(std::move(onBox)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == last_)
                return;
            last_ = box;
            boxes.push_back(seen(box));
            if (onBox_)
                onBox_(box);
            box->reject();
        });
        timer_.start();
    }
    std::vector<SeenBox> boxes;

  private:
    std::function<void(QDialog*)> onBox_;
    QTimer timer_;
    QPointer<QDialog> last_;
};

// A screen with nothing on it, to own boxes.
const ScreenDesign kOwnerDesign{
    .name = "owner", .caption = "Owner", .width = 6000, .height = 4500, .controls = {}};

class Owner : public Screen {
  public:
    explicit Owner(Runtime& rt) : Screen(rt, kOwnerDesign) {}
};

// A runtime with the player's boxes and one open screen at a known place.
struct BoxedRuntime {
    explicit BoxedRuntime(int busyBoxAfterMs = kBusyBoxAfterMs) : boxes(busyBoxAfterMs) {
        rt.setOnEnd([] {});
        rt.add<Owner>();
        rt.open(QStringLiteral("owner"));
        window()->move(140, 90);
    }
    QWidget* window() { return rt.screen(QStringLiteral("owner")).window(); }
    // Runs `handler` as a handler of the screen.
    void handle(const std::function<void()>& handler) {
        ASSERT_TRUE(rt.deliver(rt.screen(QStringLiteral("owner")), window(), handler));
    }

    ScriptedServices scripted;
    QtBoxes boxes;
    Runtime rt{{scripted.clock, boxes, scripted.beeper, scripted.random}, true};
};

} // namespace

TEST(QtBoxes, SpeakJapaneseAndCarryTheProgramsName) {
    QtBoxes boxes;
    BoxWatcher watch;
    EXPECT_FALSE(boxes.retry(nullptr, QStringLiteral("使用中")));
    EXPECT_EQ(boxes.input(nullptr, QStringLiteral("名前"), 10), QString())
        << "a cancelled input box gives the empty text";
    boxes.message(nullptr, QStringLiteral("ランキング外でした"));
    ASSERT_EQ(watch.boxes.size(), 3u);
    const QStringList expected[] = {{QStringLiteral("キャンセル"), QStringLiteral("再試行")},
                                    {QStringLiteral("OK"), QStringLiteral("キャンセル")},
                                    {QStringLiteral("OK")}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(watch.boxes[i].buttons, expected[i]) << "box " << i;
        EXPECT_EQ(watch.boxes[i].title, QStringLiteral("ワクモコ")) << "box " << i;
    }
    EXPECT_FALSE(watch.boxes[2].icon) << "a message has no icon";
    for (const SeenBox& box : watch.boxes)
        EXPECT_TRUE(box.classic) << box.title.toStdString();
}

TEST(QtBoxes, EveryBoxStandsCentredInFrontOfTheWindowOfTheScreenThatOpenedIt) {
    BoxedRuntime b;
    BoxWatcher watch;
    b.handle([&] {
        b.rt.message(QStringLiteral("一つ目"));
        b.rt.message(QStringLiteral("二つ目"));
        b.rt.input(QStringLiteral("名前"), 10);
        b.rt.retry(QStringLiteral("使用中"));
    });
    ASSERT_EQ(watch.boxes.size(), 4u);
    const QPoint centre = b.window()->frameGeometry().center();
    for (size_t i = 0; i < watch.boxes.size(); ++i) {
        const SeenBox& box = watch.boxes[i];
        EXPECT_EQ(box.parent, b.window()) << "box " << i;
        EXPECT_EQ(box.transientParent, b.window()->windowHandle()) << "box " << i;
        EXPECT_LE((box.geometry.center() - centre).manhattanLength(), 2)
            << "box " << i << " centred at " << box.geometry.center().x() << ","
            << box.geometry.center().y() << ", the window at " << centre.x() << "," << centre.y();
        EXPECT_TRUE(box.flags.testFlag(Qt::Dialog)) << "box " << i;
        EXPECT_FALSE(box.flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint))
            << "box " << i;
    }
}

TEST(QtBoxes, SlowWorkShowsAModalBoxThatThePlayerCannotCloseUntilTheWorkEnds) {
    // The box shows at once here, so that the test needs no real second.
    BoxedRuntime b(/*busyBoxAfterMs=*/0);
    std::binary_semaphore mayEnd(0);
    std::atomic<bool> ended = false;
    std::atomic<bool> boxShowedInTime = false;
    bool workEndedBeforeTheBox = true;
    BoxWatcher watch([&](QDialog* box) {
        workEndedBeforeTheBox = ended;
        box->close();
        box->reject();
        watch.boxes.back().stayedAfterClose = box->isVisible();
        mayEnd.release(); // the event loop ran while the work waited
    });
    b.handle([&] {
        b.rt.whileBusy(QStringLiteral("保存しています…"), [&] {
            // Bounded, so that a box that never shows fails the test rather
            // than hanging it.
            boxShowedInTime = mayEnd.try_acquire_for(std::chrono::seconds(30));
            ended = true;
        });
        EXPECT_TRUE(ended) << "the handler goes on once the work has ended";
        EXPECT_FALSE(QApplication::activeModalWidget()) << "the busy box closes with the work";
    });
    EXPECT_TRUE(boxShowedInTime) << "the work waited in vain for the box";
    ASSERT_EQ(watch.boxes.size(), 1u);
    const SeenBox& box = watch.boxes[0];
    EXPECT_FALSE(workEndedBeforeTheBox);
    EXPECT_EQ(box.labels, QStringList{QStringLiteral("保存しています…")});
    EXPECT_EQ(box.title, QStringLiteral("ワクモコ"));
    EXPECT_TRUE(box.buttons.isEmpty());
    EXPECT_EQ(box.parent, b.window());
    EXPECT_EQ(box.modality, Qt::ApplicationModal);
    EXPECT_TRUE(box.stayedAfterClose);
    EXPECT_FALSE(box.flags & Qt::WindowCloseButtonHint);
}

TEST(QtBoxes, QuickWorkShowsNoBoxAndWhatTheWorkThrowsReachesTheHandler) {
    QtBoxes boxes(/*busyBoxAfterMs=*/24 * 3600 * 1000);
    BoxWatcher watch;
    int runs = 0;
    boxes.busy(nullptr, QStringLiteral("保存しています…"), [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_THROW(boxes.busy(nullptr, QStringLiteral("保存しています…"),
                            [] { throw std::runtime_error("disk"); }),
                 std::runtime_error);
    EXPECT_TRUE(watch.boxes.empty());
}
