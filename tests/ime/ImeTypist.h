// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A player typing Japanese through an input method on the real keyboard: for
// each input box that opens it types the romaji of one word (xdotool, through
// the X server), converts the reading with Space, commits the conversion with
// Return and accepts the box with a second Return. Each key waits for the
// line edit to show what the key before it did (the reading as preedit, then
// a conversion, then the committed text), so nothing depends on timing; a
// guard timer only turns a step that never comes into a failure. Which
// conversion the engine offers first is its dictionary's business: the typist
// takes it and reports what it committed.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>

class QInputMethodEvent;
class QLineEdit;
class QProcess;

class ImeTypist : public QObject {
  public:
    struct Word {
        QString romaji;  // the keys typed: "yamada"
        QString reading; // the preedit they give: "やまだ"
        // Instead of the two Returns, a mouse click on OK while the
        // conversion is still preedit: the box must keep it all the same.
        bool clickOk = false;
    };

    // Starts watching for boxes at once: the words go into the next boxes in order.
    explicit ImeTypist(std::deque<Word> words, int stepTimeoutMs = 20'000);
    ~ImeTypist() override;

    bool done() const { return words_.empty() && step_ == Step::WaitingForBox; }
    // The text of each box it accepted, as the box held it: "山田".
    const QStringList& committed() const { return committed_; }
    // The first thing that went wrong, or empty. After a failure every box
    // that opens is cancelled, so that the game returns from its handler.
    const QString& failure() const { return failure_; }
    // What reached the line edits, in order: "preedit やまだ", "commit 山田", "box closed".
    const QStringList& log() const { return log_; }

  private:
    enum class Step { WaitingForBox, Reading, Converting, Committing, Accepting, ClickingOk };

    bool eventFilter(QObject* watched, QEvent* event) override;
    void boxFocused(QLineEdit* edit);
    void inputMethod(const QInputMethodEvent& event);
    void boxClosed();
    void textCommitted();
    void clickOk();
    void keys(const QStringList& xdotoolArguments, Step next);
    void fail(const QString& why);
    void closeBoxes();

    std::deque<Word> words_;
    Step step_ = Step::WaitingForBox;
    QPointer<QLineEdit> edit_;
    QString conversion_; // offered for the word being typed
    QStringList committed_;
    QString failure_;
    QStringList log_;
    QTimer guard_;
    std::vector<QProcess*> xdotools_;
};
