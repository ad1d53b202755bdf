// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `rendahyouka`, the tap result: the count, the title it earns, and after a
// second the buttons to end the game, go back to the menu or register the
// result in the corner's ranking.

#include "forms/Screen.h"
#include "ranking/SharedVariables.h"

#include <optional>

namespace renda {

// One band of the title table. The bands are tried from the top and the first
// whose test holds gives the title; every test is strict.
struct TitleBand {
    enum class Test { Above, Below };
    Test test;
    qint16 bound;
    const char* title;
    std::optional<forms::Colour> colour; // none: the label keeps its colour
};

// The title table, top band first. Scores 10 to 19 match no band.
extern const TitleBand kTitleBands[9];

// The band a score falls in, or nullptr for none.
const TitleBand* titleBandFor(qint16 score);

class RendaResult : public forms::Screen {
  public:
    RendaResult(forms::Runtime& runtime, ranking::SharedVariables& shared);

    static const forms::ScreenDesign kDesign;

  protected:
    void load() override;

  private:
    void enableButtons();
    void registerResult();

    ranking::SharedVariables& shared_;
};

} // namespace renda
