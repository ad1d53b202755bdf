// SPDX-License-Identifier: GPL-3.0-or-later
#include "ranking/RankingBoard.h"

#include "forms/Caption.h"
#include "forms/Runtime.h"
#include "store/RankingBook.h"

namespace ranking {

namespace {

const QString kOutsideRanking = QStringLiteral("ランキング外でした");
const QString kNotSaved = QStringLiteral("今回の記録は保存されていません。");

} // namespace

RankingBoard::RankingBoard(forms::Runtime& runtime, const BoardSetup& setup,
                           SharedVariables& shared, Rankings& rankings)
    : Screen(runtime, setup.design), corner_(setup.corner), shared_(shared), rankings_(rankings) {
    onClick("Command1", [this, backTo = setup.backTo] {
        open(backTo);
        close();
    });
}

void RankingBoard::readRows(const store::Sheet* sheet) {
    const store::Columns col = store::columnsOf(corner_);
    for (row = 0; row < store::kPlaces; ++row) {
        const int r = store::kFirstRow + row;
        shared_.cellna = sheet ? sheet->text(r, col.name) : QString();
        shared_.cellpnt = sheet ? sheet->score(r, col.score) : qint16(0);
        shared_.cellkomen = sheet ? sheet->text(r, col.comment) : QString();
        c("na", row).setCaption(shared_.cellna);
        c("pnt", row).setNumber(shared_.cellpnt);
        c("komen", row).setCaption(shared_.cellkomen);
    }
}

void RankingBoard::writeRows(store::Sheet& sheet) {
    // Only rows that change are written: a row the entry did not move keeps its cells as
    // they are, even a score that could not be read as a number.
    const store::Columns col = store::columnsOf(corner_);
    for (row = 0; row < store::kPlaces; ++row) {
        const int r = store::kFirstRow + row;
        if (sheet.text(r, col.name) == c("na", row).caption() &&
            sheet.score(r, col.score) == c("pnt", row).integer() &&
            sheet.text(r, col.comment) == c("komen", row).caption())
            continue;
        sheet.setText(r, col.name, c("na", row).caption());
        sheet.setNumber(r, col.score, c("pnt", row).number());
        sheet.setText(r, col.comment, c("komen", row).caption());
    }
}

void ViewBoard::load() {
    // Looking creates nothing, not even a mistyped --ranking path's folders.
    rankings_.openWorkbookToView();
    const store::Outcome outcome =
        shared_.book->read([this](const store::Sheet& sheet) { readRows(&sheet); });
    if (!outcome.ok()) {
        readRows(nullptr);
        message(outcome.message());
    }
}

void RegisterBoard::load() {
    if (!shared_.book) // opened on its own, without a game before it
        rankings_.openWorkbook();

    // The workbook is locked from reading the rows to saving them, so that a
    // second copy of the game registering at the same time keeps its entry.
    // No box is shown while the lock is held: the verdict waits until after.
    bool inserted = false;
    bool edited = false;
    store::Outcome outcome;
    for (;;) {
        outcome = shared_.book->modify(
            [&](store::Sheet& sheet) {
                readRows(&sheet);
                inserted = insertPending();
                writeRows(sheet);
                edited = true;
            },
            rankings_.lockWaitMs());
        if (outcome.kind != store::Outcome::Kind::LockBusy || !runtime().retry(outcome.message()))
            break;
    }
    if (!edited) {
        readRows(nullptr);
        inserted = insertPending();
    }
    if (!outcome.ok())
        message(outcome.message() + QStringLiteral("\n") + kNotSaved);
    if (!inserted)
        message(kOutsideRanking);

    shared_.newpnt = 0;
    shared_.newna = QStringLiteral("0");
    shared_.newkomen = QStringLiteral("0");
}

bool RegisterBoard::insertPending() {
    if (shared_.newpnt > c("pnt", 0).number()) {
        oldna = c("na", 0).caption();
        oldpnt = c("pnt", 0).integer();
        oldkomen = c("komen", 0).caption();
        putPending(0);
        moveRow(1, 2);
        c("na", 1).setCaption(oldna);
        c("pnt", 1).setNumber(oldpnt);
        c("komen", 1).setCaption(oldkomen);
        return true;
    }
    if (shared_.newpnt > c("pnt", 1).number()) {
        moveRow(1, 2);
        putPending(1);
        return true;
    }
    if (shared_.newpnt > c("pnt", 2).number()) {
        putPending(2);
        return true;
    }
    return false;
}

void RegisterBoard::moveRow(int from, int to) {
    c("na", to).setCaption(c("na", from).caption());
    c("pnt", to).setCaption(c("pnt", from).caption());
    c("komen", to).setCaption(c("komen", from).caption());
}

void RegisterBoard::putPending(int place) {
    c("na", place).setCaption(shared_.newna);
    c("pnt", place).setNumber(shared_.newpnt);
    c("komen", place).setCaption(shared_.newkomen);
}

} // namespace ranking
