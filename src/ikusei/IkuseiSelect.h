// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `ikuseitute`, the arena's entrance: the monster's stats as the care screen
// handed them over, the four opponents to choose from with a picture of the
// one chosen, and a banner that scrolls across the screen.

#include "forms/Screen.h"
#include "ranking/SharedVariables.h"

namespace ikusei {

class IkuseiSelect : public forms::Screen {
  public:
    IkuseiSelect(forms::Runtime& runtime, ranking::SharedVariables& shared);

    static const forms::ScreenDesign kDesign;

    // The chosen opponent, 0 to 3.
    qint16 sentaku = 0;
    // Which text the banner shows after its next wrap: 0 "おいでやす", else
    // "対戦者を選択してください". Goes on across openings.
    qint16 kirikae = 0;

  protected:
    void load() override;

  private:
    void choose(int opponent);
    void banner();

    ranking::SharedVariables& shared_;
};

} // namespace ikusei
