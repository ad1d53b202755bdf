// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `ikuseisetu`, the monster corner's rules: a read-only text and the way back
// to the title.

#include "forms/Screen.h"

namespace ikusei {

class IkuseiRules : public forms::Screen {
  public:
    explicit IkuseiRules(forms::Runtime& runtime);

    static const forms::ScreenDesign kDesign;

    // The rules as the text box shows them: twelve lines, each ended by CR LF.
    static const char* rulesText();
};

} // namespace ikusei
