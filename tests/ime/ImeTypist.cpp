// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImeTypist.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

// Steps through the words as a state machine driven by events: an application-wide event filter
// sees a box gain focus, the input method's preedit and commit, and the box hiding, and each
// expected event sends the next keys through keys(). A word goes through Reading and Converting,
// then either Committing and Accepting or ClickingOk; boxClosed() takes it off the queue and
// returns to WaitingForBox. Failures meet in fail(), which keeps the first one and cancels the
// open boxes. All of this needs an existing QApplication and a running event loop.
ImeTypist::ImeTypist(std::deque<Word> words, int stepTimeoutMs) : words_(std::move(words)) {
    guard_.setSingleShot(true);
    guard_.setInterval(stepTimeoutMs);
    connect(&guard_, &QTimer::timeout, this, [this, stepTimeoutMs] {
        fail(QStringLiteral("nothing happened for %1 ms").arg(stepTimeoutMs));
    });
    // Runs from construction, so a first box that never opens also counts as a step that timed
    // out.
    guard_.start();
    qApp->installEventFilter(this);
}

ImeTypist::~ImeTypist() {
    qApp->removeEventFilter(this);
    for (QProcess* xdotool : xdotools_) {
        // The finished handler can still run inside this wait; it uses members that live until the
        // destructor's body is over.
        xdotool->waitForFinished(5'000);
        delete xdotool;
    }
}

bool ImeTypist::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        if (auto* edit = qobject_cast<QLineEdit*>(watched);
            edit && qobject_cast<QInputDialog*>(edit->window()) && edit != edit_)
            // Once the focus change is complete: the input method follows the
            // focus only after the widget has been told.
            QTimer::singleShot(0, this, [this, edit = QPointer<QLineEdit>(edit)] {
                if (edit)
                    boxFocused(edit);
            });
        break;
    case QEvent::InputMethod:
        if (watched == edit_)
            inputMethod(*static_cast<QInputMethodEvent*>(event));
        break;
    case QEvent::KeyPress:
        // Keys the input method takes never reach the widget; one that does
        // while a word is being typed went past the input method.
        if (watched == edit_ && step_ != Step::Accepting && step_ != Step::ClickingOk &&
            !static_cast<QKeyEvent*>(event)->text().isEmpty())
            fail(QStringLiteral("the key \"%1\" reached the box without the input method")
                     .arg(static_cast<QKeyEvent*>(event)->text()));
        break;
    case QEvent::Hide:
        if (edit_ && watched == edit_->window())
            boxClosed();
        break;
    case QEvent::Show:
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            fail(QStringLiteral("a message box said: ") + box->text());
            closeBoxes();
        }
        break;
    default:
        break;
    }
    return false;
}

void ImeTypist::boxFocused(QLineEdit* edit) {
    // With a failure noted or no word left, a box is cancelled at once, so that its caller does
    // not wait on it.
    if (!failure_.isEmpty() || words_.empty()) {
        closeBoxes();
        return;
    }
    // By the time this deferred call runs the focus may have moved on, or a word may already be
    // under way in another box.
    if (step_ != Step::WaitingForBox || QApplication::focusWidget() != edit)
        return;
    edit_ = edit;
    log_ << QStringLiteral("box ") + static_cast<QInputDialog*>(edit->window())->labelText();
    keys({QStringLiteral("type"), words_.front().romaji}, Step::Reading);
}

namespace {
constexpr int kSettleMs = 300;
} // namespace

void ImeTypist::inputMethod(const QInputMethodEvent& event) {
    const QString preedit = event.preeditString();
    const QString commit = event.commitString();
    if (!preedit.isEmpty())
        log_ << QStringLiteral("preedit ") + preedit;
    if (!commit.isEmpty())
        log_ << QStringLiteral("commit ") + commit;
    if (words_.empty() || (preedit.isEmpty() && commit.isEmpty()))
        return;
    const Word& word = words_.front();
    const bool committing = step_ == Step::Committing || step_ == Step::ClickingOk;
    // Only the conversion may be committed, and only after Return or the click: with 山田 on show, a
    // commit of やまだ fails, and so does any commit while Reading.
    if (!commit.isEmpty() && (!committing || commit != conversion_)) {
        fail(QStringLiteral("the input method committed \"%1\"").arg(commit));
        return;
    }
    switch (step_) {
    case Step::Reading:
        // The letters arrive one by one, so the preedit grows towards the reading; partial ones
        // are passed over.
        if (preedit == word.reading)
            keys({QStringLiteral("key"), QStringLiteral("space")}, Step::Converting);
        break;
    case Step::Converting:
        // A preedit still equal to the reading is not a conversion yet. The first different one is
        // kept as the text that both the commit and the box must match.
        if (!preedit.isEmpty() && preedit != word.reading) {
            conversion_ = preedit;
            if (word.clickOk)
                clickOk();
            else
                keys({QStringLiteral("key"), QStringLiteral("Return")}, Step::Committing);
        }
        break;
    case Step::Committing:
        // The line edit takes the text once this event has reached it. The
        // daemon finishes the commit on its own time: a Return sent at once
        // is sometimes taken as part of it and never reaches the box, so the
        // typist pauses as a person does before pressing it again.
        if (!commit.isEmpty())
            QTimer::singleShot(kSettleMs, this, [this] { textCommitted(); });
        break;
    case Step::ClickingOk: // the box closes next, and the text it took is checked then
        break;
    case Step::WaitingForBox:
    case Step::Accepting:
        fail(QStringLiteral("input method text outside a word: \"%1\"").arg(preedit));
        break;
    }
}

void ImeTypist::textCommitted() {
    // The pause may have outlived the box or its step.
    if (!edit_ || step_ != Step::Committing)
        return;
    if (edit_->text() != conversion_) {
        fail(QStringLiteral("the box holds \"%1\"").arg(edit_->text()));
        return;
    }
    keys({QStringLiteral("key"), QStringLiteral("Return")}, Step::Accepting);
}

void ImeTypist::clickOk() {
    auto* buttons = edit_->window()->findChild<QDialogButtonBox*>();
    QPushButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
    if (!ok) {
        fail(QStringLiteral("the box has no OK button"));
        return;
    }
    // xdotool moves the pointer in screen coordinates, so the button's centre is mapped from its
    // own.
    const QPoint centre = ok->mapToGlobal(ok->rect().center());
    keys({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
          QStringLiteral("click"), QStringLiteral("1")},
         Step::ClickingOk);
}

void ImeTypist::boxClosed() {
    if (!failure_.isEmpty())
        return;
    // On the Return path textCommitted() has already compared the text; after a click this is the
    // first chance to do so.
    if (step_ == Step::ClickingOk && edit_->text() != conversion_) {
        fail(QStringLiteral("OK took \"%1\" while \"%2\" was on show")
                 .arg(edit_->text(), conversion_));
        return;
    }
    if (step_ != Step::Accepting && step_ != Step::ClickingOk) {
        fail(QStringLiteral("the box closed before its word was committed"));
        return;
    }
    // The text is read before edit_ is cleared. Clearing it lets eventFilter() take up the next
    // box even if that one has the same line edit.
    log_ << QStringLiteral("box closed with ") + edit_->text();
    committed_ << edit_->text();
    words_.pop_front();
    edit_ = nullptr;
    step_ = Step::WaitingForBox;
    if (words_.empty())
        guard_.stop();
    else
        guard_.start();
}

void ImeTypist::keys(const QStringList& xdotoolArguments, Step next) {
    // The step changes first: the events the keys cause belong to it.
    step_ = next;
    guard_.start();
    // Not waited for here: the keys come back as events, which need this thread's loop to go on.
    auto* xdotool = new QProcess;
    xdotools_.push_back(xdotool);
    connect(xdotool, &QProcess::finished, this, [this, xdotool, xdotoolArguments](int code) {
        if (code != 0)
            fail(QStringLiteral("xdotool %1 failed: %2")
                     .arg(xdotoolArguments.join(u' '),
                          QString::fromLocal8Bit(xdotool->readAllStandardError())));
    });
    connect(xdotool, &QProcess::errorOccurred, this, [this](QProcess::ProcessError) {
        fail(QStringLiteral("xdotool could not be started"));
    });
    xdotool->start(QStringLiteral("xdotool"), xdotoolArguments);
}

void ImeTypist::fail(const QString& why) {
    if (!failure_.isEmpty())
        return;
    const QString word = words_.empty() ? QStringLiteral("-") : words_.front().romaji;
    // Gives, for example: nothing happened for 20000 ms (typing "yamada"). Passing both texts to
    // one arg() leaves a %2 inside the reason untouched.
    failure_ = QStringLiteral("%1 (typing \"%2\")").arg(why, word);
    log_ << QStringLiteral("FAILED: ") + failure_;
    guard_.stop();
    closeBoxes();
}

void ImeTypist::closeBoxes() {
    // Later, from the event loop: the box may be in the middle of an event.
    QTimer::singleShot(0, this, [] {
        // Rejects every visible dialog, not only the box being typed into; a message box is a
        // QDialog too.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                dialog->reject();
    });
}
