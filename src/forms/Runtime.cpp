// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Runtime.h"

#include "forms/Look.h"

#include <QCoreApplication>
#include <QWidget>

namespace forms {

Runtime::Runtime(Services services, bool showWindows)
    : services_(services), showWindows_(showWindows), onEnd_([] { QCoreApplication::quit(); }) {
    installClassicLook();
}

Runtime::~Runtime() {
    ending_ = true;
    for (auto& [name, screen] : screens_)
        screen->destroy();
    // No handler runs any more, and no event loop will free them later.
    for (const QPointer<Window>& window : retired_)
        delete window.data();
}

Screen& Runtime::screen(const QString& name) const {
    const auto it = screens_.find(name);
    if (it == screens_.end()) // a fault in the program, in every build
        qFatal("No screen named %s", qPrintable(name));
    return *it->second;
}

QStringList Runtime::screenNames() const {
    QStringList names;
    for (const auto& [name, screen] : screens_)
        names << name;
    return names;
}

std::vector<Screen*> Runtime::openScreens() const {
    std::vector<Screen*> open;
    for (const auto& [name, screen] : screens_)
        if (screen->isOpen())
            open.push_back(screen.get());
    return open;
}

void Runtime::open(const QString& name) {
    Screen& s = screen(name);
    if (s.isOpen()) {
        if (showWindows_) {
            s.window()->raise();
            s.window()->activateWindow();
        }
        return;
    }
    s.build();
    handle(s, [&] { s.load(); });
    if (showWindows_ && s.isOpen()) {
        // The new screen takes the keyboard, its first control in focus order
        // the focus, also where no window manager hands it over.
        s.window()->show();
        s.window()->activateWindow();
    }
}

void Runtime::close(Screen& screen) {
    if (!screen.isOpen())
        return;
    screen.destroy();
    if (!ending_ && openScreens().empty())
        endSystem(); // the player closed the last window
}

void Runtime::switchTo(Screen& from, const QString& to) {
    open(to);
    close(from);
}

void Runtime::endSystem() {
    if (ending_)
        return;
    ending_ = true;
    for (auto& [name, screen] : screens_)
        screen->destroy();
    ending_ = false;
    ended_ = true;
    if (onEnd_)
        onEnd_();
}

bool Runtime::deliver(Screen& screen, const QWidget* from, const std::function<void()>& handler) {
    if (inHandler() || inModal() || screen.window() != from)
        return false; // see the note at the top of Runtime.h
    handle(screen, handler);
    return true;
}

void Runtime::retire(Window* window) {
    retired_.emplace_back(window);
    if (!inHandler())
        freeRetired();
}

void Runtime::freeRetired() {
    std::erase_if(retired_, [](const QPointer<Window>& w) { return w.isNull(); });
    // Later, not now: the event that ran the last handler may still be in
    // one of these widgets' own event functions. Only windows that some
    // screen closed are here, and a second deleteLater is harmless.
    for (const QPointer<Window>& window : retired_)
        window->deleteLater();
}

QWidget* Runtime::boxOwner() const {
    for (auto it = running_.rbegin(); it != running_.rend(); ++it)
        if (QWidget* w = (*it)->window(); w && w->isVisible())
            return w;
    for (auto it = running_.rbegin(); it != running_.rend(); ++it)
        if (QWidget* w = (*it)->controlWindow())
            return w;
    return nullptr;
}

void Runtime::message(const QString& text) {
    modal([&] { services_.boxes.message(boxOwner(), text); });
}

QString Runtime::input(const QString& prompt, int maxLength) {
    return modal([&] { return services_.boxes.input(boxOwner(), prompt, maxLength); });
}

bool Runtime::retry(const QString& text) {
    return modal([&] { return services_.boxes.retry(boxOwner(), text); });
}

void Runtime::whileBusy(const QString& what, const std::function<void()>& work) {
    modal([&] { services_.boxes.busy(boxOwner(), what, work); });
}

} // namespace forms
