// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `mogurahyouka`, the whack-a-mole result: the total and its rating, and the
// ways to play again, to register the result in the mole ranking with a name
// and a comment, or back to the menu.

#include "forms/Screen.h"
#include "ranking/SharedVariables.h"

#include <optional>

namespace mogura {

// One row of the rating table: the first row, from the top, whose lowest
// score the total reaches gives the rating.
struct Rating {
    qint16 atLeast;
    const char* word;
    std::optional<forms::Colour> colour; // none: the label keeps its colour
};

extern const Rating kRatings[10];

// The rating of a total; every total has one.
const Rating& ratingFor(qint16 score);

class MoguraResult : public forms::Screen {
  public:
    MoguraResult(forms::Runtime& runtime, ranking::SharedVariables& shared);

    static const forms::ScreenDesign kDesign;

  protected:
    void load() override;

  private:
    void registerResult();

    ranking::SharedVariables& shared_;
};

} // namespace mogura
