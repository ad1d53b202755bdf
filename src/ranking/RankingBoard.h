// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ranking boards. A register board reads its corner's three rows, inserts
// the pending entry if it beats one of them, writes the rows back and clears
// the pending entry; a view-only board opens the workbook and shows the rows.
// Both do their work in the load handler, before the board is shown.
//
// The table lives in the captions of the label arrays na, pnt and komen
// (index 0, 1, 2 for places one to three).

#include "forms/Screen.h"
#include "ranking/Rankings.h"
#include "ranking/SharedVariables.h"
#include "store/Corner.h"

namespace store {
class Sheet;
}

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
    // Reads the corner's rows; without a readable workbook (nullptr) they are empty.
    void readRows(const store::Sheet* sheet);
    void writeRows(store::Sheet& sheet);

    const store::Corner corner_;
    SharedVariables& shared_;
    Rankings& rankings_;
};

class RegisterBoard : public RankingBoard {
  public:
    using RankingBoard::RankingBoard;

    // The old first place while it moves down.
    QString oldna;
    qint16 oldpnt = 0;
    QString oldkomen;

  protected:
    void load() override;

  private:
    // Puts the pending entry into the rows; false when it beats none of them.
    bool insertPending();
    void moveRow(int from, int to);
    void putPending(int place);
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
