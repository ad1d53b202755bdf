// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `mogura`, the whack-a-mole corner's menu: the title between two mole trios
// and the ways to the field, the corner's ranking, the rules and back to the
// main menu.

#include "forms/Screen.h"

namespace mogura {

class MoguraMenu : public forms::Screen {
  public:
    explicit MoguraMenu(forms::Runtime& runtime);

    static const forms::ScreenDesign kDesign;
};

} // namespace mogura
