// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/QtServices.h"

#include "forms/Look.h"

#include <QApplication>
#include <QDateTime>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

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

QWidget* dialogParent() {
    return QApplication::activeWindow();
}

// The boxes carry the program's name as their title.
QString title() {
    return QStringLiteral("ワクモコ");
}

// The boxes look like the screens they stand in front of, whatever the
// desktop's theme.
void lookClassic(QDialog& box) {
    box.setPalette(classicPalette());
    useClassicStyle(&box);
}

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

void QtBoxes::message(const QString& text) {
    // The text and an OK button, no icon.
    QMessageBox box(QMessageBox::NoIcon, title(), text, QMessageBox::Ok, dialogParent());
    lookClassic(box);
    box.exec();
}

QString QtBoxes::input(const QString& prompt, int maxLength) {
    QInputDialog dialog(dialogParent());
    dialog.setWindowTitle(title());
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    if (auto* edit = dialog.findChild<QLineEdit*>())
        edit->setMaxLength(maxLength);
    lookClassic(dialog); // once its widgets are made
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

bool QtBoxes::retry(const QString& text) {
    QMessageBox box(QMessageBox::Warning, title(), text, QMessageBox::Retry | QMessageBox::Cancel,
                    dialogParent());
    box.setDefaultButton(QMessageBox::Retry);
    lookClassic(box);
    return box.exec() == QMessageBox::Retry;
}

} // namespace forms
