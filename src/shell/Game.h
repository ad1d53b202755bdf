#pragma once
// The whole game: the runtime with every screen registered, and the values
// the screens share.

#include "forms/Runtime.h"
#include "ranking/SharedVariables.h"

#include <QString>

namespace shell {

class Game {
  public:
    Game(forms::Services services, QString rankingPath, bool showWindows = true);

    forms::Runtime& runtime() { return runtime_; }
    ranking::SharedVariables& shared() { return shared_; }
    const QString& rankingPath() const { return rankingPath_; }

  private:
    ranking::SharedVariables shared_;
    QString rankingPath_;
    forms::Runtime runtime_;
};

// ランキング.xlsx in the user's data directory.
QString defaultRankingPath();

} // namespace shell
