// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole game: the runtime with every screen registered, and the values
// the screens share.

#include "forms/Runtime.h"
#include "ranking/Rankings.h"
#include "ranking/SharedVariables.h"

#include <QString>

namespace shell {

class Game {
  public:
    // lockWaitMs: how long a registration waits for another copy of the game
    // writing the same workbook (tests use 0).
    Game(forms::Services services, QString rankingPath, bool showWindows = true,
         int lockWaitMs = store::RankingBook::kDefaultLockWaitMs);

    forms::Runtime& runtime() { return runtime_; }
    ranking::SharedVariables& shared() { return shared_; }
    ranking::Rankings& rankings() { return rankings_; }
    const QString& rankingPath() const { return rankings_.path(); }

  private:
    ranking::SharedVariables shared_;
    forms::Runtime runtime_;
    ranking::Rankings rankings_;
};

// ランキング.xlsx in the user's data directory.
QString defaultRankingPath();

// The environment variable to fix when `path`, the default workbook path,
// cannot name the folder meant ("HOME" or "XDG_DATA_HOME"); empty when it can.
QString defaultRankingPathFault(const QString& path);

} // namespace shell
