// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `surotosetu`, the slot rules: a read-only text and the way back to the menu.

#include "forms/Screen.h"

namespace suroto {

class SurotoRules : public forms::Screen {
  public:
    explicit SurotoRules(forms::Runtime& runtime);

    static const forms::ScreenDesign kDesign;

    // The rules as the text box shows them: three lines, each ended by CR LF.
    static const char* const kRulesText;
};

} // namespace suroto
