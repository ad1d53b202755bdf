// SPDX-License-Identifier: GPL-3.0-or-later
#include "RandomPlay.h"

#include "shell/ScriptedGame.h"

#include "forms/Window.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace play {

namespace {

// note() drops the oldest line once the trail is longer than this. Lines about boxes take a place
// too, though they are no actions.
constexpr size_t kTrailLength = 40;

// What the player types into input boxes: nothing, far too much, a formula,
// emoji, and the odd characters the game's own texts hold.
QString playerText(int which) {
    switch (which) {
    case 0:
        return {};
    case 1:
        // Boxes::input() cuts the text to the box's maxLength afterwards, so the play tests the
        // cut and not an unbounded entry.
        return QString(40'000, u'長');
    case 2:
        return QStringLiteral("=1+1");
    case 3:
        return QStringLiteral("🐹😀もぐら👍🏽");
    case 4:
        return QStringLiteral("ﾓｸﾞﾗ\t名人\u3000\u007F\uF8F0");
    case 5:
        return QStringLiteral("<a>&amp;\"'\n]]>");
    default:
        return QStringLiteral("player%1").arg(which);
    }
}
// below(8) gives 0 to 7: 0 to 5 pick the texts above, while 6 and 7 fall to the default and give
// "player6" and "player7".
constexpr int kPlayerTexts = 8;

// Takes null, since the widget behind a QPointer may have been deleted. Otherwise it names window
// and widget, as in: renda.button "Start" (disabled).
std::string describe(const QWidget* w) {
    if (!w)
        return "(gone)";
    std::string s = w->window()->objectName().toStdString() + "." + w->objectName().toStdString();
    if (!w->accessibleName().isEmpty())
        s += " \"" + w->accessibleName().left(20).toStdString() + "\"";
    if (!w->isEnabled())
        s += " (disabled)";
    if (!w->isVisible())
        s += " (hidden)";
    return s;
}

// Drops the widgets that have gone.
void prune(std::vector<QPointer<QWidget>>& list) {
    std::erase_if(list, [](const QPointer<QWidget>& w) { return w.isNull(); });
}

// The line of `after` where it first differs from `before`.
std::string firstDifference(const std::string& before, const std::string& after) {
    // The form of mismatch() with both ends stops at the shorter text, so the two may differ in
    // length.
    const auto at =
        size_t(std::mismatch(before.begin(), before.end(), after.begin(), after.end()).second -
               after.begin());
    // Goes back to the start of the line. With "a\nb\n" before and "a\nc\n" after, `at` is 2, the
    // newline before it is at 1, so the line starts at 2 and "c" is returned.
    const size_t start = at == 0 ? 0 : after.rfind('\n', at - 1) + 1; // npos + 1 is 0
    return after.substr(start, after.find('\n', at) - start);
}

} // namespace

// A control that press() may choose. The QPointer turns null if the widget is deleted.
struct RandomPlay::Target {
    QPointer<QWidget> widget;
};

// Boxes that stay open for a while: until the player answers, it goes on
// acting everywhere else, as a player of the real game can from a screen
// reader, and the box's own event loop runs the posted events in between.
class RandomPlay::Boxes : public forms::Boxes {
  public:
    // Only keeps the reference: the player is still being built at this point, and its game_ does
    // not exist yet.
    explicit Boxes(RandomPlay& player) : p_(player) {}

    void message(QWidget*, const QString& text) override { hold("message", text); }
    QString input(QWidget*, const QString& prompt, int maxLength) override {
        // Without this, OK on a box in which nothing was typed would return the text of an earlier
        // box.
        typed_.clear();
        return hold("input", prompt) ? typed_.left(maxLength) : QString();
    }
    bool retry(QWidget*, const QString& text) override {
        // Only a box left with OK counts, as && skips the increment on Cancel. The counts 1 and 2
        // give true, the third and later ones false for the rest of the play, so a caller that
        // asks again and again gets a no in the end.
        return hold("retry", text) && ++retries_ < 3;
    }
    // Slow work as the player meets it: it ends while the player acts.
    void busy(QWidget*, const QString& what, const std::function<void()>& work) override {
        // The work is finished before hold() takes its fingerprint, so what it changes on the
        // screens does not count as a change under an open box.
        work();
        hold("busy", what);
    }

  private:
    // Returns how the box was left: true for OK (or Retry), false for Cancel.
    bool hold(const char* kind, const QString& text) {
        ++p_.boxesSeen_;
        p_.note(std::string(kind) + " box opens: " + text.left(30).toStdString(), false);
        // The inner box is left as if cancelled. It must not touch open_, which still belongs to
        // the outer box; the failure noted here ends the outer box's loop as well.
        if (open_) {
            p_.fail("a box opened over another box: a handler ran while a box was open");
            return false;
        }
        open_ = true;
        const std::string before = p_.fingerprint();
        // Stays true if the loop ends without an answer, through a failure or a spent budget, so a
        // box can't hold up the end of the play.
        bool ok = true;
        while (p_.failure_.empty() && p_.budget_ > 0) {
            // Each turn leaves the box with a chance of 0.3. A message can only be left with OK;
            // the other kinds get OK three times in four.
            if (p_.chance(0.3)) {
                ok = std::string(kind) == "message" || p_.chance(0.75);
                p_.note(ok ? "box: OK" : "box: Cancel");
                break;
            }
            if (std::string(kind) == "input" && p_.chance(0.3)) {
                typed_ = playerText(p_.below(kPlayerTexts));
                p_.note("box: type " + std::to_string(typed_.size()) + " characters \"" +
                        typed_.left(12).toStdString() + "\"");
            } else {
                // A full action on the rest of the game, which may run handlers or move the clock.
                // If one of them opens a box, hold() is entered again and finds open_ set.
                p_.act();
            }
            runPostedEvents();
            // Compared after each turn, so the last line of the trail is the action that made the
            // change.
            if (const std::string now = p_.fingerprint(); p_.failure_.empty() && now != before)
                p_.fail("a screen changed while a box was open: " + firstDifference(before, now));
        }
        open_ = false;
        return ok;
    }

    RandomPlay& p_;
    // True from the opening of a box until hold() leaves it.
    bool open_ = false;
    QString typed_;
    int retries_ = 0;
};

namespace {
// The player whose last actions a crash prints.
const RandomPlay* current = nullptr;
} // namespace

void printTrailOfCurrentPlay() {
    if (current)
        std::fputs(current->trail().c_str(), stderr);
}

// The player's choices and the game's own random numbers both start from the one seed, and the
// game's time comes from the virtual clock. game_ is declared after the clock, the boxes, the
// beeper and random_, so it is destroyed before them.
RandomPlay::RandomPlay(quint64 seed)
    : seed_(seed), rng_(seed), boxes_(std::make_unique<Boxes>(*this)),
      random_(seed, [this] { return quint64(clock_.nowMs()); }) {
    game_ = std::make_unique<shell::Game>(forms::Services{clock_, *boxes_, beeper_, random_},
                                          dir_.filePath(QStringLiteral("ランキング.xlsx")), true,
                                          /*lockWaitMs=*/0);
    game_->runtime().setOnEnd([this] { ended_ = true; });
    current = this;
}

// Clears the pointer only if it is still this player's: one made later has put itself there.
RandomPlay::~RandomPlay() {
    if (current == this)
        current = nullptr;
}

// note() counts the budget down, also for actions taken inside an open box, so one step() may use
// up many. Setting it to 0 at the end keeps a box that opens after the play from acting: hold()
// then returns at once.
bool RandomPlay::play(int actions) {
    budget_ = actions;
    while (budget_ > 0 && failure_.empty())
        step();
    budget_ = 0;
    return failure_.empty();
}

// The order matters: a closed window may be waiting for its deferred deletion, so the events must
// be delivered before the check for windows that were not freed.
void RandomPlay::step() {
    if (game_->runtime().openScreens().empty())
        restart();
    else
        act();
    runPostedEvents();
    checkWindowsFreed();
}

// Of 100 rolls, 62 press, 12 let an earlier press go, 24 move the clock and 2 close a window. Also
// called by an open box, with no check that a screen is open.
void RandomPlay::act() {
    const int roll = below(100);
    if (roll < 62)
        press();
    else if (roll < 74)
        releaseLater();
    else if (roll < 98)
        advanceClock();
    else
        closeAWindow();
}

std::vector<RandomPlay::Target> RandomPlay::targets() const {
    std::vector<Target> all;
    for (forms::Screen* screen : game_->runtime().openScreens()) {
        auto* window = qobject_cast<forms::Window*>(screen->window());
        if (!window)
            continue;
        for (const auto& control : window->controls()) {
            // Disabled and hidden controls are listed too; press() decides whether to keep them.
            const forms::Kind k = control->kind();
            if (k != forms::Kind::Line && k != forms::Kind::ProgressBar)
                all.push_back({control->widget()});
        }
    }
    return all;
}

void RandomPlay::press() {
    // Mostly what a player can use, so that the play gets deep into the
    // games; but also what is disabled or hidden.
    std::vector<Target> all = targets();
    if (chance(0.75))
        std::erase_if(
            all, [](const Target& t) { return !t.widget->isEnabled() || !t.widget->isVisible(); });
    // With nothing to press the action still counts, as a wait.
    if (all.empty())
        return advanceClock();
    QWidget* w = all[size_t(below(int(all.size())))].widget;
    // Described and noted before the press, so that the trail names the action even if the press
    // crashes or deletes the widget.
    const std::string what = describe(w);
    const int how = below(100);
    if (how < 35) {
        note("click " + what);
        shell::presses::mouseClick(w);
    } else if (how < 48) {
        note("mouse down on " + what);
        shell::presses::mouseDown(w);
        mouseDown_.emplace_back(w);
    } else if (how < 60) {
        note("space on " + what);
        shell::presses::keyClick(w);
    } else if (how < 66) {
        note("space down on " + what);
        shell::presses::key(w, QEvent::KeyPress);
        keyDown_.emplace_back(w);
    } else {
        const int action = below(3);
        note("accessible action " + std::to_string(action) + " on " + what);
        // If the action reports true, half of the time its animated click lands at once; otherwise
        // it waits in animating_ for releaseLater().
        if (shell::presses::accessibleAction(w, action)) {
            if (chance(0.5))
                shell::presses::landAnimatedClicks(w);
            else
                animating_.emplace_back(w);
        }
    }
}

void RandomPlay::releaseLater() {
    struct Held {
        std::vector<QPointer<QWidget>>* list;
        const char* what;
    };
    const Held kinds[] = {{&mouseDown_, "mouse up on "},
                          {&keyDown_, "space up on "},
                          {&animating_, "accessible press lands on "}};
    const Held& held = kinds[below(3)];
    // Widgets deleted while held can't be let go, so they leave the list first. If none remains, a
    // press is made instead, as below(0) would divide by zero.
    prune(*held.list);
    if (held.list->empty())
        return press();
    const size_t i = size_t(below(int(held.list->size())));
    QWidget* w = (*held.list)[i];
    // Taken out before the release: a handler may open a box, whose actions can change this same
    // list and make the index stale.
    held.list->erase(held.list->begin() + qsizetype(i));
    note(held.what + describe(w));
    if (held.list == &mouseDown_)
        shell::presses::mouseUp(w);
    else if (held.list == &keyDown_)
        shell::presses::key(w, QEvent::KeyRelease);
    else
        shell::presses::landAnimatedClicks(w);
}

void RandomPlay::closeAWindow() {
    const auto open = game_->runtime().openScreens();
    // While a box is open the last screen may already be closed, and below(0) must not be reached.
    if (open.empty())
        return;
    forms::Screen* screen = open[size_t(below(int(open.size())))];
    note("close box of " + screen->name().toStdString());
    screen->window()->close();
}

void RandomPlay::advanceClock() {
    const int roll = below(10);
    // Six in ten waits are 1 to 200 ms, three are 200 to 2999 ms and one is 3000 to 24999 ms, so
    // both short and long timers come due.
    const int ms = roll < 6 ? 1 + below(200) : roll < 9 ? 200 + below(2800) : 3000 + below(22000);
    note("wait " + std::to_string(ms) + " ms");
    clock_.advance(ms);
}

// The same Game goes on, with its workbook, clock and random numbers; only the main menu is opened
// anew.
void RandomPlay::restart() {
    ++restarts_;
    ended_ = false;
    note("start the game again");
    game_->runtime().open(QStringLiteral("main"));
}

void RandomPlay::runPostedEvents() {
    QCoreApplication::sendPostedEvents();
    // Qt may hold deferred deletions back from the plain call above, so they are asked for by
    // type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void RandomPlay::checkWindowsFreed() {
    const auto open = game_->runtime().openScreens();
    for (forms::Screen* screen : open) {
        if (!screensSeen_.contains(screen->name()))
            screensSeen_ << screen->name();
        if (std::find(windowsSeen_.begin(), windowsSeen_.end(), screen->window()) ==
            windowsSeen_.end())
            windowsSeen_.emplace_back(screen->window());
    }
    // A freed window's QPointer is null and goes here. What is left must belong to a screen still
    // open.
    prune(windowsSeen_);
    for (const QPointer<QWidget>& w : windowsSeen_) {
        const bool isOpen = std::any_of(open.begin(), open.end(),
                                        [&](forms::Screen* s) { return s->window() == w; });
        if (!isOpen)
            return fail("the window of closed screen " + w->objectName().toStdString() +
                        " was not freed");
    }
}

// The state of all open screens as text, one line a control. Window and picture go in as
// addresses, which is enough to compare two moments of one run but not two runs.
std::string RandomPlay::fingerprint() const {
    QString s;
    for (forms::Screen* screen : game_->runtime().openScreens()) {
        s += QStringLiteral("%1@%2\n").arg(screen->name()).arg(quintptr(screen->window()));
        auto* window = qobject_cast<forms::Window*>(screen->window());
        for (const auto& c : window->controls())
            s += QStringLiteral("%1 %2 %3%4%5 %6,%7 %8/%9 %10 %11/%12\n")
                     .arg(c->widget()->objectName(), c->caption())
                     .arg(c->visible())
                     .arg(c->enabled())
                     .arg(c->checked())
                     .arg(c->left())
                     .arg(c->top())
                     .arg(c->foreColour())
                     .arg(c->backColour())
                     .arg(quintptr(c->picture().get()))
                     .arg(c->value())
                     .arg(c->max());
    }
    // The number of timers goes in, not their time left, so moving the clock is no change in
    // itself, while a beep or a timer started or stopped is.
    s += QStringLiteral("beeps %1 timers %2").arg(beeper_.count).arg(clock_.activeTimers());
    return s.toStdString();
}

// A counted action gets the next number, from 1, and uses one of the budget. Other lines are
// indented without a number.
void RandomPlay::note(const std::string& action, bool counts) {
    if (counts) {
        ++done_;
        --budget_;
    }
    trail_.push_back((counts ? std::to_string(done_) + ": " : "   ") + action);
    if (trail_.size() > kTrailLength)
        trail_.pop_front();
}

void RandomPlay::fail(const std::string& why) {
    // Keeps the first failure, as later ones may only follow from it. play() and hold() both stop
    // on it.
    if (failure_.empty())
        failure_ = why;
}

std::string RandomPlay::trail() const {
    std::string s = "random play, seed " + std::to_string(seed_) + ", the last actions:\n";
    for (const std::string& line : trail_)
        s += "  " + line + "\n";
    return s;
}

// In the order first seen, each name once, as checkWindowsFreed() found them after a step.
QStringList RandomPlay::screensSeen() const {
    return screensSeen_;
}

} // namespace play
