// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `ikusei1`, the care screen: one monster is trained, taught, fed and rested;
// its five stats move, it evolves along two lines, breaks down and dies by the
// rules below, and it can be taken to the arena.

#include "forms/Screen.h"
#include "ranking/SharedVariables.h"

namespace ikusei {

class IkuseiCare : public forms::Screen {
  public:
    IkuseiCare(forms::Runtime& runtime, ranking::SharedVariables& shared);

    static const forms::ScreenDesign kDesign;

    // The five stats, each shown in the label of the same name.
    qint16 hpp = 10;
    qint16 hack = 3;
    qint16 tisei = 3;
    qint16 sutoresu = 0;
    qint16 onaka = 20;
    // The training line of evolution: 0, 1 (first stage ready), 5 (first
    // stage reached) or 100 (second stage ready).
    qint16 sinka1 = 0;
    // The study line: 0, 2, 6 or 200, in the same roles.
    qint16 sinka2 = 0;
    // 1 while the monster is a second-stage form; no line can then make a
    // second-stage evolution ready.
    qint16 kansei = 0;
    // 1 from a breakdown until the next evolution; the arena refuses it.
    qint16 baka = 0;
    // Breakdown latch: 1 from a breakdown until a meal or a rest leaves the
    // stress above 0.
    qint16 okasii = 0;

  protected:
    void load() override;

  private:
    void training();
    void study();
    void food();
    void rest();
    void evolve();
    void goToArena();

    // Adds to a stat and shows it; a stat stops at the ends of its range.
    void change(qint16& stat, const char* label, int by);
    void mood();
    void readiness(qint16& line, qint16 power, qint16 reached, qint16 firstReady,
                   qint16 secondReady);
    void breakdown();
    void die(int picture, const QString& message);
    void showForm(int picture);
    void say(const QString& text, forms::Colour colour);

    ranking::SharedVariables& shared_;
};

} // namespace ikusei
