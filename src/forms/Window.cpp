// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Window.h"

#include "forms/Fonts.h"
#include "forms/Look.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>

namespace forms {

// Builds a screen's window from its design and owns its controls and timers, which the screen adds
// after construction and looks up by key or name. The size is fixed, and a designed position is
// shifted to lie within the desktop area around it. Colour changes are passed on to the controls,
// and a close request goes to the onCloseBox callback instead of closing the window.
QPoint keptInside(const QRect& window, const QRect& area) {
    const auto axis = [](int at, int length, int areaStart, int areaLength) {
        // A window as large as the area or larger is pinned to its start, which also keeps the
        // upper bound below from falling under the lower one.
        if (length >= areaLength)
            return areaStart;
        // A window 800 wide wanted at 1500 in an area from 0 to 1920 moves to 1120.
        return std::clamp(at, areaStart, areaStart + areaLength - length);
    };
    return {axis(window.left(), window.width(), area.left(), area.width()),
            axis(window.top(), window.height(), area.top(), area.height())};
}

namespace {

// The part of the desktop that windows may take (without panels and docks)
// on the screen where `wanted` would mostly lie, in Qt's scaled pixels.
QRect availableAreaAround(const QRect& wanted) {
    QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = QGuiApplication::screenAt(wanted.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, the wanted rectangle serves as its own area, so the position stays as
    // designed.
    return screen ? screen->availableGeometry() : wanted;
}

} // namespace

Window::Window(const ScreenDesign& design) : options_(new OptionGroup(this)) {
    setObjectName(QString::fromLatin1(design.name));
    setWindowTitle(QString::fromUtf8(design.caption));
    // Closing must not delete the window, since the runtime frees it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(design.font.family ? designFont(design.font) : defaultFont());
    const QSize inner(toPixels(design.width), toPixels(design.height));
    if (design.position) {
        const QRect wanted(QPoint(toPixels(design.position->left), toPixels(design.position->top)),
                           inner);
        setGeometry(QRect(keptInside(wanted, availableAreaAround(wanted)), inner));
    }
    setFixedSize(inner);
    if (design.picture)
        picture_ = loadPicture(design.picture)->pixmap;
    // The classic colours (the application's) with the design's text
    // colour; the controls take their own.
    QPalette p = classicPalette();
    if (design.fore)
        p.setColor(QPalette::WindowText, toQColor(*design.fore, p));
    setPalette(p);
    setAutoFillBackground(true);
    // Comes after setPalette() because it starts from the window's current palette and replaces
    // only the background.
    setBackColour(design.back.value_or(kButtonFace));
}

Window::~Window() = default;

Control* Window::control(const QString& key) const {
    const auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : it->second;
}

Timer* Window::timer(const QString& name) const {
    const auto it = timers_.find(name);
    return it == timers_.end() ? nullptr : it->second.get();
}

void Window::addControl(std::unique_ptr<Control> control) {
    // The map holds a plain pointer while controls_ owns the control. A repeated key redirects the
    // lookup to the newer control, though both stay alive.
    byKey_[controlKey(control->name(), control->index())] = control.get();
    if (auto* option = qobject_cast<QRadioButton*>(control->widget())) {
        options_->addButton(option);
        // Refreshed with each added option, so that the one the design has chosen counts as
        // accepted before any click.
        options_->accepted = options_->checkedButton();
    }
    controls_.push_back(std::move(control));
}

void Window::addTimer(std::unique_ptr<Timer> timer) {
    const QString name = timer->name();
    timers_[name] = std::move(timer);
}

void Window::detachTimers() {
    // The timers stay in the map, so a handler still running after the close can look them up and
    // change them.
    for (auto& [name, timer] : timers_)
        timer->detach();
}

void Window::setBackColour(Colour colour) {
    QPalette p = palette();
    p.setColor(QPalette::Window, toQColor(colour, p));
    setPalette(p);
    for (const auto& control : controls_)
        control->screenColourChanged();
}

void Window::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!picture_.isNull()) {
        QPainter painter(this);
        // Drawn unscaled from the top left corner, over the background colour.
        painter.drawPixmap(0, 0, picture_);
    }
}

void Window::closeEvent(QCloseEvent* event) {
    // The screen decides: closing it hides this window, which the runtime
    // frees once no handler runs.
    event->ignore();
    // Screen::destroy() empties this callback, so a close request that arrives after that does
    // nothing.
    if (onCloseBox)
        onCloseBox();
}

} // namespace forms
