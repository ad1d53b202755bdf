// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `renda`, the rapid-tap corner's menu: a blinking title and the ways to the
// game, the corner's ranking, the rules and back to the main menu.

#include "forms/Screen.h"

namespace renda {

class RendaMenu : public forms::Screen {
  public:
    explicit RendaMenu(forms::Runtime& runtime);

    static const forms::ScreenDesign kDesign;

    // Blink phase of the title: 0 means the next tick hides it, 1 shows it.
    qint16 hyouji = 0;

  protected:
    void load() override;

  private:
    void blinkTitle();
};

} // namespace renda
