// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the screens reach the ranking workbook: opening it at the end of a
// ranked game or on a view-only board, with any problem shown to the player
// at once.

#include "ranking/SharedVariables.h"
#include "store/RankingBook.h"

#include <QString>

namespace forms {
class Runtime;
}

namespace ranking {

class Rankings {
  public:
    // lockWaitMs: how long a registration waits for another copy of the game
    // that is writing the same workbook before it asks to retry.
    Rankings(QString path, SharedVariables& shared, forms::Runtime& runtime,
             int lockWaitMs = store::RankingBook::kDefaultLockWaitMs);

    const QString& path() const { return path_; }
    int lockWaitMs() const { return lockWaitMs_; }

    // Loads (or creates) the workbook and checks it, so that a problem shows
    // before the next screen; `book` refers to it afterwards either way.
    void openWorkbook();
    // Refers `book` to the workbook for reading only: nothing is created, and
    // a missing workbook reads as empty.
    void openWorkbookToView();

  private:
    QString path_;
    SharedVariables& shared_;
    forms::Runtime& runtime_;
    int lockWaitMs_;
};

} // namespace ranking
