// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `suroto`, the slot corner's menu: the title with two pictures that cycle
// through the symbols, and the ways to the machine, the corner's ranking, the
// rules and back to the main menu.

#include "forms/Screen.h"

namespace suroto {

class SurotoMenu : public forms::Screen {
  public:
    explicit SurotoMenu(forms::Runtime& runtime);

    static const forms::ScreenDesign kDesign;
    static constexpr int kStoreSize = 5; // Image3(0) .. Image3(4)

    // The tick counter both pictures advance; always an index into the store.
    qint16 koma = 0;

  protected:
    void load() override;

  private:
    void animate(const char* image);
};

} // namespace suroto
