// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `ikusei`, the monster corner's title: the drawing of the cast, the title in
// two colours and the ways to the care screen, the rules and the main menu.

#include "forms/Screen.h"

namespace ikusei {

class IkuseiTitle : public forms::Screen {
  public:
    explicit IkuseiTitle(forms::Runtime& runtime);

    static const forms::ScreenDesign kDesign;
};

} // namespace ikusei
