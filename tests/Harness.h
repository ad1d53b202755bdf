// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole game on test services: a virtual clock, scripted boxes, counted
// beeps, a seeded random source and a scratch ranking workbook. Windows are
// real widgets on the offscreen platform.

#include "forms/TestServices.h"
#include "shell/Game.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

class Harness : public forms::ScriptedServices {
  public:
    explicit Harness(QString rankingPath = {})
        : game_(services(),
                rankingPath.isEmpty() ? dir.filePath(QStringLiteral("ランキング.xlsx"))
                                      : rankingPath,
                true, /*lockWaitMs=*/0) {
        game_.runtime().setOnEnd([this] { ended = true; });
    }
    ~Harness() { flush(); }

    forms::Runtime& rt() { return game_.runtime(); }
    ranking::SharedVariables& shared() { return game_.shared(); }
    const QString& rankingPath() const { return game_.rankingPath(); }

    template <typename S = forms::Screen> S& screen(const char* name) {
        return dynamic_cast<S&>(rt().screen(QString::fromLatin1(name)));
    }
    forms::Control& c(const char* screenName, const char* control, int index = -1) {
        return screen(screenName).c(control, index);
    }
    bool isOpen(const char* name) { return screen(name).isOpen(); }
    QStringList openScreens() {
        QStringList names;
        for (forms::Screen* s : rt().openScreens())
            names << s->name();
        return names;
    }
    void open(const char* name) { rt().open(QString::fromLatin1(name)); }

    // Clicks a control as the player does: a press and release of the left
    // mouse button, which a disabled or hidden control ignores.
    void click(const char* screenName, const char* control, int index = -1) {
        QWidget* w = c(screenName, control, index).widget();
        if (!w->isVisible() || !w->isEnabled())
            return;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        flush();
    }
    void advance(qint64 ms) {
        clock.advance(ms);
        flush();
    }
    // Lets closed windows go, as returning to the event loop would.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QTemporaryDir dir;
    bool ended = false;

  private:
    shell::Game game_;
};
