// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runtime that every screen runs on: the screens by name, opening and
// closing them, ending the system, and the services behind the boxes, the
// beep, the timers and the random source.
//
// Handlers run one at a time, each to its end. Every control event, timer
// tick and close box reaches its handler through deliver(), which refuses it
// while another handler runs. A modal box runs its own event loop, and clicks
// still arrive there from assistive technology and synthetic events, so
// while a box is open nothing of any screen runs: ticks that fall due are
// dropped (the timer goes on at its usual interval after the box closes), and
// clicks and keys are ignored. The box itself stays usable.
//
// A box belongs to the screen whose handler opened it: it stands in front of
// that screen's window, whichever window is active. whileBusy() runs slow
// work as a box would: the handler that asked waits for it, the windows go on
// painting, and events to screens are refused meanwhile.
//
// A screen that closes while a handler runs loses its timers at once, but its
// window and controls stay until the outermost handler has returned, so that
// no handler on the stack is left with freed controls.

#include "forms/Random.h"
#include "forms/Screen.h"
#include "forms/Services.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace forms {

class Runtime {
  public:
    // With showWindows false, screens are built and run but never shown
    // (snapshots, tests).
    explicit Runtime(Services services, bool showWindows = true);
    ~Runtime();

    template <typename S, typename... Args> S& add(Args&&... args) {
        auto screen = std::make_unique<S>(*this, std::forward<Args>(args)...);
        S& ref = *screen;
        screens_[ref.name()] = std::move(screen);
        return ref;
    }

    Screen& screen(const QString& name) const;
    bool has(const QString& name) const { return screens_.count(name) != 0; }
    QStringList screenNames() const;
    std::vector<Screen*> openScreens() const;

    // Opens a screen; an open one is only raised. A name that no screen has
    // stops the program, as any misspelt name does.
    void open(const QString& name);
    void close(Screen& screen);
    // Opens `to`, then closes `from`: one screen handing over to the next.
    // The game goes on, since `to` is open by the time `from` closes.
    void switchTo(Screen& from, const QString& to);
    // Closes every screen at once and ends the program.
    void endSystem();
    bool ended() const { return ended_; }
    // What ending means: quits the application unless replaced (tests, snapshots).
    void setOnEnd(std::function<void()> onEnd) { onEnd_ = std::move(onEnd); }

    // Runs the handler of an event that came from `from`, a window of
    // `screen`, unless another handler is running (a box being open
    // included), or `from` is no longer the screen's open window (closed,
    // or closed and opened afresh). Returns whether it ran.
    bool deliver(Screen& screen, const QWidget* from, const std::function<void()>& handler);
    bool inModal() const { return modalDepth_ > 0; }
    bool inHandler() const { return handlerDepth_ > 0; }

    void message(const QString& text);
    QString input(const QString& prompt, int maxLength);
    bool retry(const QString& text);
    // Runs `work` (which must not touch widgets: it may run on another
    // thread) and returns when it has ended, rethrowing what it threw; work
    // that takes more than about a second shows `what` ("保存しています…")
    // in a box until it ends.
    void whileBusy(const QString& what, const std::function<void()>& work);
    // The window that boxes opened now belong to: the window of the
    // innermost running handler's screen that is on view (a load handler's
    // own window is not shown yet), else that of the innermost one with a
    // window, else none.
    QWidget* boxOwner() const;
    void beep() { services_.beeper.beep(); }
    Random& random() { return services_.random; }
    Clock& clock() { return services_.clock; }

  private:
    friend class Screen;
    // Runs a handler of `screen`, counting it as running; the windows that
    // handlers closed are freed when the outermost one returns.
    template <typename F> void handle(Screen& screen, F&& handler) {
        ++handlerDepth_;
        running_.push_back(&screen);
        struct Leave {
            Runtime& rt;
            ~Leave() {
                rt.running_.pop_back();
                if (--rt.handlerDepth_ == 0)
                    rt.freeRetired();
            }
        } leave{*this};
        handler();
    }
    // Takes the window of a screen that has closed, to free it once no
    // handler runs.
    void retire(Window* window);
    void freeRetired();

    template <typename F> auto modal(F&& box) {
        ++modalDepth_;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{modalDepth_};
        return box();
    }

    Services services_;
    bool showWindows_;
    std::map<QString, std::unique_ptr<Screen>> screens_;
    int modalDepth_ = 0;
    int handlerDepth_ = 0;
    std::vector<Screen*> running_; // the screens of the running handlers, innermost last
    std::vector<QPointer<Window>> retired_;
    bool ending_ = false;
    bool ended_ = false;
    std::function<void()> onEnd_;
};

} // namespace forms
