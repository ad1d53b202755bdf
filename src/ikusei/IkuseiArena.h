// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `ikuseitougi`, the arena: the monster from the care screen fights the
// opponent chosen at the entrance in turns. Fifteen timers choreograph the
// bout: READY and GO!, the blows and their blinking, the special move's
// flashes, the opponent's attacks, the recoil, and the win or the loss.

#include "forms/Screen.h"
#include "ranking/SharedVariables.h"

namespace ikusei {

class IkuseiArena : public forms::Screen {
  public:
    IkuseiArena(forms::Runtime& runtime, ranking::SharedVariables& shared);

    static const forms::ScreenDesign kDesign;

    // The opponent's name, from its appearance on; the special move's
    // pictures and the messages go by it.
    QString tekina;
    // The damage of the opponent's next attack, drawn in advance.
    qint16 tekidame = 0;
    // 1 once the special move has been used since the screen opened: from
    // then on every hit the monster survives is followed by the recoil.
    qint16 handouok = 0;
    // Counts the special move's flashes.
    qint16 kaisu = 0;

  protected:
    void load() override;

  private:
    void go();
    void onStage();
    void attack();
    void attackBlow();
    void special();
    void specialNormal();
    void specialRed();
    void specialBlow();
    void announce();
    void hit();
    void recoil();
    void win();
    void loss();

    void setButtons(bool attackAndSpecial, bool changeAndLeave);
    void once(const char* timer);
    void start(const char* timer);
    // A whole number in [0, n), drawn after reseeding from the clock.
    int draw(int n);
    // The blow of the monster by its name: 攻撃, or 必殺 when special.
    double blow(bool special);
    void drawTekidame();
    // Takes a blow off the opponent's HP and shows it; returns the new HP.
    double land(double damage);
    // A gauge follows its side's HP; it shows nothing below 0.
    void setGauge(const char* gauge, double hp);
    int normalPicture() const;
    int redPicture() const;

    ranking::SharedVariables& shared_;
};

} // namespace ikusei
