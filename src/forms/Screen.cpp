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

Control& Screen::c(const char* name, int index) {
    Q_ASSERT_X(window_, "Screen::c", "the screen is closed");
    Control* control = window_->control(controlKey(QString::fromLatin1(name), index));
    Q_ASSERT_X(control, "Screen::c", name);
    return *control;
}

Timer& Screen::timer(const char* name) {
    Q_ASSERT_X(window_, "Screen::timer", "the screen is closed");
    Timer* t = window_->timer(QString::fromLatin1(name));
    Q_ASSERT_X(t, "Screen::timer", name);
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

void Screen::randomize() {
    runtime_.random().randomize();
}
double Screen::rnd() {
    return runtime_.random().next();
}

double Screen::scaleWidth() const {
    return window_ ? double(window_->width() * kTwipsPerPixel) : double(design_.width);
}

void Screen::setBackColour(Colour colour) {
    if (window_)
        window_->setBackColour(colour);
}

void Screen::build() {
    auto* window = new Window(design_);
    for (const ControlDesign& d : design_.controls) {
        const QString name = QString::fromLatin1(d.name);
        if (d.kind == Kind::Timer) {
            std::function<void()> tick;
            if (const auto it = tickHandlers_.find(name); it != tickHandlers_.end())
                tick = [this, h = it->second] { runtime_.deliverTick(h); };
            else
                tick = [] {};
            window->addTimer(std::make_unique<Timer>(d, runtime_.clock(), std::move(tick)));
            continue;
        }
        auto control = std::make_unique<Control>(d, window);
        if (const auto it = clickHandlers_.find(name); it != clickHandlers_.end())
            control->onClick(it->second);
        else if (const auto at = arrayClickHandlers_.find(name); at != arrayClickHandlers_.end())
            control->onClick([h = at->second, i = d.index] { h(i); });
        window->addControl(std::move(control));
    }
    // Buttons and other windowed controls stand in front of labels and pictures.
    for (const auto& control : window->controls()) {
        const Kind k = control->kind();
        if (k != Kind::Label && k != Kind::Picture && k != Kind::Line)
            control->widget()->raise();
    }
    window->onCloseBox = [this] { runtime_.close(*this); };
    window_ = window;
}

void Screen::destroy() {
    if (!window_)
        return;
    Window* window = window_;
    window_ = nullptr;
    window->destroyTimers();
    window->onCloseBox = nullptr;
    window->hide();
    // A handler of this window may still be on the stack (a button that
    // closes its own screen), so the widgets go when control returns to Qt.
    window->deleteLater();
}

} // namespace forms
