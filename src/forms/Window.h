// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window of an open screen: the inner area at the design's size, its back
// colour and picture, and the controls and timers built from the design.

#include "forms/Control.h"
#include "forms/Design.h"
#include "forms/Timer.h"
#include "forms/Widgets.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace forms {

class Window : public QWidget {
    Q_OBJECT
  public:
    explicit Window(const ScreenDesign& design);
    ~Window() override;

    Control* control(const QString& key) const;
    Timer* timer(const QString& name) const;
    void addControl(std::unique_ptr<Control> control);
    void addTimer(std::unique_ptr<Timer> timer);
    // Takes every timer off the clock for good when the screen closes: they
    // keep their settings for a handler still running but never tick again.
    // The widgets go later, when the runtime frees the window.
    void detachTimers();
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }

    void setBackColour(Colour colour);
    // Called when the player closes the window with its close box; cleared
    // when the screen closes, which only hides the window.
    std::function<void()> onCloseBox;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    std::vector<std::unique_ptr<Control>> controls_;
    std::map<QString, Control*> byKey_;
    std::map<QString, std::unique_ptr<Timer>> timers_;
    OptionGroup* options_; // the window's option buttons, one of them chosen at most
    QPixmap picture_;
};

// Where `window` goes to lie inside `area`: where it is if it fits, else moved
// just inside; along a side where it is larger than the area, at the area's
// start, so that its title and the left end stay in reach.
QPoint keptInside(const QRect& window, const QRect& area);

} // namespace forms
