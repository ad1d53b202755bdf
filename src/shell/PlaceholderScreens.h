#pragma once
// Corners still under construction: an empty window of the corner menu's size
// and colour, so that the main menu's buttons lead somewhere.

#include "forms/Screen.h"

namespace shell {

class PlaceholderScreen : public forms::Screen {
  public:
    PlaceholderScreen(forms::Runtime& runtime, const forms::ScreenDesign& design);
};

extern const forms::ScreenDesign kIkuseiPlaceholder;

} // namespace shell
