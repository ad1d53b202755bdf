// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `mogusetu`, the whack-a-mole rules: a read-only text and the way back to
// the menu.

#include "forms/Screen.h"

namespace mogura {

class MoguraRules : public forms::Screen {
  public:
    explicit MoguraRules(forms::Runtime& runtime);

    static const forms::ScreenDesign kDesign;

    // The rules as the text box shows them: fourteen lines, each ended by CR LF.
    static const char* rulesText();
};

} // namespace mogura
