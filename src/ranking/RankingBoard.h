// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ranking boards. A register board reads its corner's three rows, inserts
// the pending entry if it beats one of them (store::placeEntry), writes the
// rows back and clears the pending entry; a view-only board opens the
// workbook and shows the rows.
// Both do their work in the load handler, before the board is shown.
//
// The table lives in the captions of the label arrays na, pnt and komen
// (index 0, 1, 2 for places one to three).

#include "forms/Screen.h"
#include "ranking/Rankings.h"
#include "ranking/SharedVariables.h"
#include "book/Corner.h"
#include "book/Outcome.h"
#include "book/Places.h"

namespace ranking {

struct BoardSetup {
    const forms::ScreenDesign& design;
    store::Corner corner;
    const char* backTo; // the corner's menu
};

class RankingBoard : public forms::Screen {
  public:
    RankingBoard(forms::Runtime& runtime, const BoardSetup& setup, SharedVariables& shared,
                 Rankings& rankings);

    qint16 row = 0; // the row counter of the reading loop

  protected:
    // Shows the corner's rows as read, one after the other through cellna,
    // cellpnt and cellkomen.
    void readRows(const store::Places& places);
    // Shows the rows as they stand now.
    void showRows(const store::Places& places);

    const store::Corner corner_;
    SharedVariables& shared_;
    Rankings& rankings_;
};

// The register board keeps the workbook locked from reading the rows to
// saving them. Entries kept on this computer after an earlier failed save go
// in first, placed as they would have been then; the pending entry follows.
// When the save fails for any reason but the player's Cancel, the pending
// entry is kept on this computer instead and the player is told so.
class RegisterBoard : public RankingBoard {
  public:
    using RankingBoard::RankingBoard;

  protected:
    void load() override;

  private:
    // The message for a save that failed, having kept the entry when it may.
    QString failedSave(const store::Outcome& outcome, const store::Place& pending, bool placed);
};

class ViewBoard : public RankingBoard {
  public:
    using RankingBoard::RankingBoard;

  protected:
    void load() override;
};

// The six boards' designs and where their back buttons lead.
extern const BoardSetup kRenrank, kRentest, kMogurarank, kMoguratest, kSurotorank, kSurototest;

} // namespace ranking
