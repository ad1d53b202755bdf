#pragma once
// The runtime that every screen runs on: the screens by name, opening and
// closing them, ending the system, and the services behind the boxes, the
// beep, the timers and the random source.
//
// Handlers never run inside one another. The only way one could is a modal
// box, which runs its own event loop: timer ticks that fall due while a box is
// open are dropped, and the timer goes on at its usual interval after the box
// closes. Clicks cannot reach other windows while a box is open.

#include "forms/Random.h"
#include "forms/Screen.h"
#include "forms/Services.h"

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

    // Opens a screen; an open one is only raised.
    void open(const QString& name);
    void close(Screen& screen);
    // Closes every screen at once and ends the program.
    void endSystem();
    bool ended() const { return ended_; }
    // What ending means: quits the application unless replaced (tests, snapshots).
    void setOnEnd(std::function<void()> onEnd) { onEnd_ = std::move(onEnd); }

    // Runs a timer's tick unless a box is open.
    void deliverTick(const std::function<void()>& handler);
    bool inModal() const { return modalDepth_ > 0; }

    void message(const QString& text);
    QString input(const QString& prompt, int maxLength);
    bool retry(const QString& text);
    void beep() { services_.beeper.beep(); }
    Random& random() { return services_.random; }
    Clock& clock() { return services_.clock; }

  private:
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
    bool ending_ = false;
    bool ended_ = false;
    std::function<void()> onEnd_;
};

} // namespace forms
