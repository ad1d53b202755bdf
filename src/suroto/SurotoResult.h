// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `surotoseiseki`, the slot result: the score, the title it earns, and the
// buttons to play again, register the result in the corner's ranking or go
// back to the menu.

#include "forms/Screen.h"
#include "ranking/SharedVariables.h"

#include <optional>

namespace suroto {

// One row of the title table. The rows are tried from the top and the first
// whose test holds gives the title.
struct SlotTitle {
    enum class Test { Above, Equal };
    Test test;
    qint16 bound;
    const char* title;
    std::optional<forms::Colour> colour; // none: the label keeps its design colour
};

extern const SlotTitle kSlotTitles[11];

// The title a score earns, or nullptr for a negative score, which no game gives.
const SlotTitle* slotTitleFor(qint16 score);

class SurotoResult : public forms::Screen {
  public:
    SurotoResult(forms::Runtime& runtime, ranking::SharedVariables& shared);

    static const forms::ScreenDesign kDesign;

  protected:
    void load() override;

  private:
    void registerResult();

    ranking::SharedVariables& shared_;
};

} // namespace suroto
