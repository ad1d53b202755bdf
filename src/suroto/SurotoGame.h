// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `surotomain`, the slot machine: three reels that step through one cycle of
// six symbols on a counter they share, a STOP button under each reel, START,
// retry and back. Three reels stopped on the same symbol earn its points; when
// the clock runs out the points become the score, the ranking workbook is
// opened and the result screen takes over.

#include "forms/Screen.h"
#include "ranking/Rankings.h"
#include "ranking/SharedVariables.h"

namespace suroto {

class SurotoGame : public forms::Screen {
  public:
    SurotoGame(forms::Runtime& runtime, ranking::SharedVariables& shared,
               ranking::Rankings& rankings);

    static const forms::ScreenDesign kDesign;
    static constexpr int kSymbols = 6; // Image4(0) .. Image4(5)

    // The points that three reels stopped on `code` earn (0 for code 0, no
    // symbol).
    static qint16 pointsFor(qint16 code);

    // Clock ticks left before the game ends.
    qint16 nokori = 0;
    // STOP presses since the last START or retry.
    qint16 teisi = 0;
    // Points of the game in progress.
    qint16 tokuten = 0;
    // The reels' shared tick counter: the store index a reel showed last. It
    // outlives the screen, so a new game goes on where the last one stopped.
    qint16 kaiten = 0;
    // The code of the symbol each reel stopped at; 0 for none.
    qint16 egara1 = 0;
    qint16 egara2 = 0;
    qint16 egara3 = 0;

    // One reel: its STOP button, its timer, its picture and its code.
    struct Reel {
        const char* stop;
        const char* timer;
        const char* image;
        qint16 SurotoGame::*code;
    };
    static const Reel kReels[3];

  protected:
    void load() override;

  private:
    void start();
    void spin(const Reel& reel);
    void release();
    void stop(const Reel& reel);
    void judge();
    void tickClock();
    void endGame();
    void retry();

    ranking::SharedVariables& shared_;
    ranking::Rankings& rankings_;
};

} // namespace suroto
