// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A screen: its design, its own variables (members of the derived class, which
// outlive its window) and its handlers. Opening builds a fresh window from the
// design and runs load(); closing stops the timers and hides the window, which
// the runtime frees once no handler runs.

#include "forms/Control.h"
#include "forms/Design.h"
#include "forms/Timer.h"
#include "forms/Window.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace forms {

class Runtime;

class Screen {
  public:
    Screen(Runtime& runtime, const ScreenDesign& design);
    virtual ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    QString name() const { return QString::fromLatin1(design_.name); }
    const ScreenDesign& design() const { return design_; }
    bool isOpen() const { return window_ != nullptr; }
    // The open window, or nullptr.
    QWidget* window() const;

    // Controls of the open screen, looked up by name ("Label1") or by array
    // name and index ("na", 0). A handler that goes on after closing its
    // screen still reaches the closed window's controls, which nobody sees,
    // and its timers, which never tick again.
    Control& c(const char* name, int index = -1);
    Timer& timer(const char* name);

  protected:
    virtual void load() {}

    // Handlers are registered once, in the derived constructor; every
    // opening connects them to the fresh controls.
    void onClick(const char* control, std::function<void()> handler);
    void onArrayClick(const char* array, std::function<void(int index)> handler);
    void onTick(const char* timer, std::function<void()> handler);

    Runtime& runtime() const { return runtime_; }
    void open(const char* screen);
    void close();
    // Opens `screen` and closes this one.
    void switchTo(const char* screen);
    void endSystem();
    void beep();
    void message(const QString& text);
    QString input(const QString& prompt);
    // Runs slow work that touches no control (a save) while the windows go
    // on painting; after about a second a box shows `what` until it ends.
    void whileBusy(const QString& what, const std::function<void()>& work);
    // The random source: reseed it from the clock, then draw from [0, 1).
    void randomize();
    double rnd();

    // The inner width of the screen in twips, as the window reports it.
    double scaleWidth() const;
    void setBackColour(Colour colour);

  private:
    friend class Runtime;
    void build();
    void destroy();
    // The open window, else the one just closed until the runtime frees it.
    Window* controlWindow() const;
    // Runs a handler for an event from `window` through the runtime; true if
    // the runtime let it run.
    std::function<bool()> delivered(Window* window, std::function<void()> handler);

    Runtime& runtime_;
    const ScreenDesign& design_;
    QPointer<Window> window_;
    QPointer<Window> closed_;
    std::map<QString, std::function<void()>> clickHandlers_;
    std::map<QString, std::function<void(int)>> arrayClickHandlers_;
    std::map<QString, std::function<void()>> tickHandlers_;
};

} // namespace forms
