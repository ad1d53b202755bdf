// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Screen.h"

#include "forms/Runtime.h"
#include "forms/Window.h"

namespace forms {

namespace {
// What an input box accepts: no more than a spreadsheet cell holds.
constexpr int kInputMaxLength = 32767;
} // namespace

Screen::Screen(Runtime& runtime, const ScreenDesign& design) : runtime_(runtime), design_(design) {}

Screen::~Screen() {
    destroy();
}

QWidget* Screen::window() const {
    return window_.data();
}

Window* Screen::controlWindow() const {
    return window_ ? window_.data() : closed_.data();
}

// A name that the design lacks, or a screen that was never opened, is a
// fault in the program: it stops here with the name, in every build, rather
// than going on with a null control.
Control& Screen::c(const char* name, int index) {
    const QString key = controlKey(QString::fromLatin1(name), index);
    Window* window = controlWindow();
    if (!window)
        qFatal("Screen %s is not open: no control %s", qPrintable(this->name()), qPrintable(key));
    Control* control = window->control(key);
    if (!control)
        qFatal("Screen %s has no control %s", qPrintable(this->name()), qPrintable(key));
    return *control;
}

Timer& Screen::timer(const char* name) {
    Window* window = controlWindow();
    if (!window)
        qFatal("Screen %s is not open: no timer %s", qPrintable(this->name()), name);
    Timer* t = window->timer(QString::fromLatin1(name));
    if (!t)
        qFatal("Screen %s has no timer %s", qPrintable(this->name()), name);
    return *t;
}

void Screen::onClick(const char* control, std::function<void()> handler) {
    clickHandlers_[QString::fromLatin1(control)] = std::move(handler);
}

void Screen::onArrayClick(const char* array, std::function<void(int)> handler) {
    arrayClickHandlers_[QString::fromLatin1(array)] = std::move(handler);
}

void Screen::onTick(const char* timer, std::function<void()> handler) {
    tickHandlers_[QString::fromLatin1(timer)] = std::move(handler);
}

void Screen::open(const char* screen) {
    runtime_.open(QString::fromLatin1(screen));
}
void Screen::close() {
    runtime_.close(*this);
}
void Screen::switchTo(const char* screen) {
    runtime_.switchTo(*this, QString::fromLatin1(screen));
}
void Screen::endSystem() {
    runtime_.endSystem();
}
void Screen::beep() {
    runtime_.beep();
}
void Screen::message(const QString& text) {
    runtime_.message(text);
}
QString Screen::input(const QString& prompt) {
    return runtime_.input(prompt, kInputMaxLength);
}
void Screen::whileBusy(const QString& what, const std::function<void()>& work) {
    runtime_.whileBusy(what, work);
}

void Screen::randomize() {
    runtime_.random().randomize();
}
double Screen::rnd() {
    return runtime_.random().next();
}

double Screen::scaleWidth() const {
    const Window* window = controlWindow();
    return window ? double(window->width() * kTwipsPerPixel) : double(design_.width);
}

void Screen::setBackColour(Colour colour) {
    if (Window* window = controlWindow())
        window->setBackColour(colour);
}

std::function<bool()> Screen::delivered(Window* window, std::function<void()> handler) {
    return [this, window, handler = std::move(handler)] {
        return runtime_.deliver(*this, window, handler);
    };
}

void Screen::build() {
    auto* window = new Window(design_);
    for (const ControlDesign& d : design_.controls) {
        const QString name = QString::fromLatin1(d.name);
        if (d.kind == Kind::Timer) {
            std::function<void()> tick = [] {};
            if (const auto it = tickHandlers_.find(name); it != tickHandlers_.end())
                tick = delivered(window, it->second);
            window->addTimer(std::make_unique<Timer>(d, runtime_.clock(), std::move(tick)));
            continue;
        }
        auto control = std::make_unique<Control>(d, window);
        std::function<void()> click;
        if (const auto it = clickHandlers_.find(name); it != clickHandlers_.end())
            click = it->second;
        else if (const auto at = arrayClickHandlers_.find(name); at != arrayClickHandlers_.end())
            click = [h = at->second, i = d.index] { h(i); };
        if (click)
            control->onClick(delivered(window, std::move(click)));
        window->addControl(std::move(control));
    }
    // Buttons and other windowed controls stand in front of labels and pictures.
    for (const auto& control : window->controls()) {
        const Kind k = control->kind();
        if (k != Kind::Label && k != Kind::Picture && k != Kind::Line)
            control->widget()->raise();
    }
    window->onCloseBox = delivered(window, [this] { runtime_.close(*this); });
    window_ = window;
}

void Screen::destroy() {
    if (!window_)
        return;
    Window* window = window_;
    window_ = nullptr;
    closed_ = window;
    window->detachTimers();
    window->onCloseBox = nullptr;
    window->hide();
    // A handler of this window, or one that opened a box below it, may still
    // be on the stack: the runtime frees the window once they have returned.
    runtime_.retire(window);
}

} // namespace forms
