// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the screens reach the ranking workbook: opening it at the end of a
// ranked game or on a view-only board, with any problem shown to the player
// at once, and the entries kept on this computer when a save failed.

#include "book/KeptEntries.h"
#include "book/RankingBook.h"
#include "os/Lock.h"
#include "ranking/SharedVariables.h"

#include <QString>

#include <functional>
#include <memory>

namespace forms {
class Runtime;
}

namespace ranking {

class Rankings {
  public:
    // lockWaitMs: how long a registration waits for another copy of the game
    // that is writing the same workbook before it asks to retry.
    // keptFolder: where entries that could not be saved are kept; empty for
    // the user's data folder.
    Rankings(QString path, SharedVariables& shared, forms::Runtime& runtime,
             int lockWaitMs = store::RankingBook::kDefaultLockWaitMs, QString keptFolder = {});

    const QString& path() const { return path_; }
    int lockWaitMs() const { return lockWaitMs_; }
    const QString& keptFolder() const { return keptFolder_; }
    void setKeptFolder(QString folder) { keptFolder_ = std::move(folder); }
    // The clock the workbook's lock and rereads wait on; this computer's own
    // unless a scripted game passes one it moves itself.
    void setLockTime(store::LockTime& time) { lockTime_ = &time; }
    // The entries kept on this computer for this workbook.
    store::KeptEntries keptEntries() const { return {keptFolder_, path_}; }

    // Loads (or creates) the workbook and checks it, so that a problem shows
    // before the next screen; `book` refers to it afterwards either way.
    void openWorkbook();
    // Refers `book` to the workbook for reading only: nothing is created, and
    // a missing workbook reads as empty.
    void openWorkbookToView();

    // For start-up: puts the entries kept on this computer into the workbook
    // and forgets them once it is saved. Quiet while the workbook still cannot
    // be saved (they stay kept); a box only when the kept entries themselves
    // cannot be read.
    void saveKeptEntries();

    // Runs a save of the workbook or of the kept entries, which may take a
    // while on a stalled share. `save` touches no control or screen, so that
    // it can run while the windows go on painting.
    void whileSaving(const std::function<void()>& save);
    // The same for reading the workbook.
    void whileReading(const std::function<void()>& read);

  private:
    // A book for the workbook, remembering where it was seen beside the kept
    // entries.
    std::shared_ptr<store::RankingBook> book() const;

    QString path_;
    SharedVariables& shared_;
    forms::Runtime& runtime_;
    int lockWaitMs_;
    QString keptFolder_;
    store::LockTime* lockTime_ = &store::LockTime::system();
};

} // namespace ranking
