// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `rendamain`, the tap game: after "スタート" the big button counts clicks for
// ten seconds while its caption blinks; then the count becomes the score, the
// ranking workbook is opened and the result screen takes over.

#include "forms/Screen.h"
#include "ranking/Rankings.h"
#include "ranking/SharedVariables.h"

namespace renda {

class RendaGame : public forms::Screen {
  public:
    RendaGame(forms::Runtime& runtime, ranking::SharedVariables& shared,
              ranking::Rankings& rankings);

    static const forms::ScreenDesign kDesign;

    // Seconds left; the game ends when it reaches 0.
    qint16 nokori = 10;
    // Blink phase of the tap button: 0 means the next tick writes its caption,
    // 1 means it clears it.
    qint16 botan = 0;

  protected:
    void load() override;

  private:
    void start();
    void tap();
    void blink();
    void tick();

    ranking::SharedVariables& shared_;
    ranking::Rankings& rankings_;
};

} // namespace renda
