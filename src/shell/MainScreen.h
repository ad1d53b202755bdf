// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `main`, the animated main menu: the title between two blinking stars, the
// four corner buttons, the quit button, the hidden-page button once unlocked,
// and a row of text-art figures moved by five timers.

#include "forms/Screen.h"
#include "ranking/SharedVariables.h"

namespace shell {

class MainScreen : public forms::Screen {
  public:
    MainScreen(forms::Runtime& runtime, ranking::SharedVariables& shared);

    static const forms::ScreenDesign kDesign;

    // Own variables: blink phase of the stars, phase of the jumping face,
    // which greeting the scroller takes at its next wrap.
    qint16 hosi = 0;
    qint16 kao = 0;
    qint16 aisatu = 0;

  protected:
    void load() override;

  private:
    void blinkStars();
    void jumpFace();
    void moveEarsFaceAndGreeting();
    void runRight();
    void runLeft();
    void enterCorner(const char* corner);

    ranking::SharedVariables& shared_;
};

} // namespace shell
