// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `rensetu`, the rapid-tap rules: a read-only text and the way back to the menu.

#include "forms/Screen.h"

namespace renda {

class RendaRules : public forms::Screen {
  public:
    explicit RendaRules(forms::Runtime& runtime);

    static const forms::ScreenDesign kDesign;

    // The rules as the text box shows them: seventeen lines, each ended by CR LF.
    static const char* rulesText();
};

} // namespace renda
