// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `moguramain`, the whack-a-mole field: twenty holes where six kinds pop up,
// each moved by a timer of its own; a clock of twenty seconds that sushi can
// stretch; at 0 the total becomes the score, the ranking workbook is opened
// and the result screen takes over. The clock and the total live in label
// captions.

#include "forms/Screen.h"
#include "ranking/Rankings.h"
#include "ranking/SharedVariables.h"

namespace mogura {

class MoguraField : public forms::Screen {
  public:
    MoguraField(forms::Runtime& runtime, ranking::SharedVariables& shared,
                ranking::Rankings& rankings);

    static const forms::ScreenDesign kDesign;
    static constexpr int kHoles = 20;

    // The total of the current game, 0 to 32767: hits that would carry it
    // further leave it at 32767.
    qint16 tokuten = 0;
    // Blink phase of the clock labels: 0 means the next blink hides them,
    // 1 shows them.
    qint16 tenmetu = 0;
    // The hole where each kind's timer last put its picture. Never reset: the
    // first tick of a later use of the screen empties that hole.
    qint16 degudaana = 0;
    qint16 dagudoriana = 0;
    qint16 unkoana = 0;
    qint16 mekadeguana = 0;
    qint16 mekagaguana = 0;
    qint16 susiana = 0;

  protected:
    void load() override;

  private:
    struct KindTimer;
    static const KindTimer kKinds[6];

    void start();
    void clockStep();
    void blinkStep();
    void moveKind(const KindTimer& kind);
    void hit(int hole);
    void endGame();

    ranking::SharedVariables& shared_;
    ranking::Rankings& rankings_;
};

} // namespace mogura
