// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/QtServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace forms {

namespace {

class QtTimerDriver : public TimerDriver {
  public:
    explicit QtTimerDriver(std::function<void()> onTick) : timer_(new QTimer) {
        // Precise timers keep their cadence: a ten-second clock lasts ten seconds.
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, timer_, [tick = std::move(onTick)] { tick(); });
    }
    ~QtTimerDriver() override {
        // The tick that closes its own screen is still running in the timer's signal.
        timer_->stop();
        timer_->deleteLater();
    }
    void start(int intervalMs) override { timer_->start(intervalMs); }
    void stop() override { timer_->stop(); }
    bool active() const override { return timer_->isActive(); }

  private:
    QTimer* timer_;
};

// The boxes carry the program's name as their title.
QString title() {
    return QStringLiteral("ワクモコ");
}

// The boxes are dialogs: a title and a close button at most. They take the
// classic look from the application, like the screens they stand in front of.
void prepare(QDialog& box, Qt::WindowFlags buttons = Qt::WindowCloseButtonHint) {
    box.setWindowTitle(title());
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | buttons);
}

// Runs a box made as a child of its owner's window (a transient window that
// Qt centres on it) and frees it, also should the owner go first.
template <typename Box> int run(Box* box) {
    const QPointer<Box> guard(box);
    const int result = box->exec();
    delete guard.data();
    return result;
}

// The box that stands in front of slow work; the player cannot close it.
class BusyBox : public QDialog {
  public:
    BusyBox(QWidget* owner, const QString& what) : QDialog(owner) {
        setObjectName(QStringLiteral("busy"));
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(what, this);
        label->setAccessibleName(what);
        layout->addWidget(label);
        layout->setContentsMargins(24, 16, 24, 16);
        setAccessibleName(what);
        prepare(*this, {});
        setWindowModality(Qt::ApplicationModal);
    }
    void reject() override {}

  protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

} // namespace

QtClock::QtClock() {
    elapsed_.start();
}

std::unique_ptr<TimerDriver> QtClock::createTimer(std::function<void()> onTick) {
    return std::make_unique<QtTimerDriver>(std::move(onTick));
}

qint64 QtClock::nowMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

void QtBoxes::message(QWidget* owner, const QString& text) {
    // The text and an OK button, no icon.
    auto* box = new QMessageBox(QMessageBox::NoIcon, title(), text, QMessageBox::Ok, owner);
    prepare(*box);
    run(box);
}

QString QtBoxes::input(QWidget* owner, const QString& prompt, int maxLength) {
    auto* dialog = new QInputDialog(owner);
    dialog->setLabelText(prompt);
    dialog->setInputMode(QInputDialog::TextInput);
    if (auto* edit = dialog->findChild<QLineEdit*>())
        edit->setMaxLength(maxLength);
    prepare(*dialog);
    QString typed;
    QObject::connect(dialog, &QInputDialog::textValueSelected, dialog,
                     [&typed](const QString& text) { typed = text; });
    return run(dialog) == QDialog::Accepted ? typed : QString();
}

bool QtBoxes::retry(QWidget* owner, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, title(), text,
                                QMessageBox::Retry | QMessageBox::Cancel, owner);
    box->setDefaultButton(QMessageBox::Retry);
    prepare(*box);
    return run(box) == QMessageBox::Retry;
}

void QtBoxes::busy(QWidget* owner, const QString& what, const std::function<void()>& work) {
    std::exception_ptr failure;
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    QPointer<BusyBox> box;
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &loop, [&] {
        box = new BusyBox(owner, what);
        box->show();
    });
    worker->start();
    later.start(busyBoxAfterMs_);
    // Left early only when the whole application is leaving; the work
    // still ends before anything else happens.
    if (!worker->isFinished())
        loop.exec();
    worker->wait();
    later.stop();
    delete box.data();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace forms
