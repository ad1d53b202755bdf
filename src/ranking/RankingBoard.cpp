// SPDX-License-Identifier: GPL-3.0-or-later
#include "ranking/RankingBoard.h"
#include "ranking/Messages.h"

#include "book/KeptEntries.h"
#include "book/RankingBook.h"
#include "forms/Caption.h"
#include "forms/Runtime.h"

namespace ranking {

namespace {

const QString kOutsideRanking = QStringLiteral("ランキング外でした");
const QString kNotSaved = QStringLiteral("今回の記録は保存されていません。");
const QString kKeptHere =
    QStringLiteral("今回の記録はランキングファイルに保存されていませんが、このパソコンに"
                   "保管しました。次にランキングファイルに保存できたときに、ランキングに"
                   "入ります。");

} // namespace

RankingBoard::RankingBoard(forms::Runtime& runtime, const BoardSetup& setup,
                           SharedVariables& shared, Rankings& rankings)
    : Screen(runtime, setup.design), corner_(setup.corner), shared_(shared), rankings_(rankings) {
    onClick("Command1", [this, backTo = setup.backTo] { switchTo(backTo); });
}

void RankingBoard::readRows(const store::Places& places) {
    for (row = 0; row < store::kPlaces; ++row) {
        shared_.cellna = places[row].name;
        shared_.cellpnt = places[row].score;
        shared_.cellkomen = places[row].comment;
        c("na", row).setCaption(shared_.cellna);
        c("pnt", row).setNumber(shared_.cellpnt);
        c("komen", row).setCaption(shared_.cellkomen);
    }
}

void RankingBoard::showRows(const store::Places& places) {
    for (int i = 0; i < store::kPlaces; ++i) {
        c("na", i).setCaption(places[i].name);
        c("pnt", i).setNumber(places[i].score);
        c("komen", i).setCaption(places[i].comment);
    }
}

void ViewBoard::load() {
    // Looking creates nothing, not even a mistyped --ranking path's folders.
    rankings_.openWorkbookToView();
    // Read off the interface thread; the rows are shown once it is done.
    store::Places places{};
    store::Outcome outcome;
    rankings_.whileReading([&, book = shared_.book] {
        outcome = book->read(
            [&](const store::Sheet& sheet) { places = store::readPlaces(sheet, corner_); });
    });
    if (outcome.ok()) {
        readRows(places);
    } else {
        readRows({});
        message(ranking::message(outcome));
    }
}

void RegisterBoard::load() {
    if (!shared_.book) // opened on its own, without a game before it
        rankings_.openWorkbook();

    // The workbook is locked from reading the rows to saving them, so that a
    // second copy of the game registering at the same time keeps its entry.
    // No box is shown while the lock is held: the verdict waits until after.
    // The save itself works on plain values and touches no control.
    const store::Place pending{shared_.newna, shared_.newpnt, shared_.newkomen};
    const std::shared_ptr<store::RankingBook> book = shared_.book;
    const int lockWaitMs = rankings_.lockWaitMs();
    store::KeptEntries kept = rankings_.keptEntries();
    store::Places read{}, placed{};
    int place = -1;
    bool edited = false;
    store::Outcome outcome;
    for (;;) {
        rankings_.whileSaving([&] {
            outcome = book->modify(
                [&](store::Sheet& sheet) {
                    // Read under the workbook's lock, so that another copy of
                    // the game saving the same kept entries is seen through.
                    // A kept file that cannot be read is told at start-up;
                    // the entry on hand is saved all the same.
                    kept.load();
                    kept.mergeInto(sheet);
                    read = store::readPlaces(sheet, corner_);
                    placed = read;
                    place = store::placeEntry(placed, pending);
                    store::writePlaces(sheet, corner_, placed);
                    edited = true;
                },
                lockWaitMs, [&] { kept.markSaving(); });
            // Should forgetting fail, the saved entries are recognised in the
            // workbook next time and not put in again.
            if (outcome.ok())
                kept.forget();
        });
        if (outcome.kind != store::Outcome::Kind::LockBusy ||
            !runtime().retry(ranking::message(outcome)))
            break;
    }
    if (!edited) {
        read = {};
        placed = read;
        place = store::placeEntry(placed, pending);
    }
    readRows(read);
    showRows(placed);
    if (!outcome.ok())
        message(failedSave(outcome, pending, place >= 0));
    if (place < 0)
        message(kOutsideRanking);

    shared_.newpnt = 0;
    shared_.newna = QStringLiteral("0");
    shared_.newkomen = QStringLiteral("0");
}

QString RegisterBoard::failedSave(const store::Outcome& outcome, const store::Place& pending,
                                  bool placed) {
    const QString failed = ranking::message(outcome) + QStringLiteral("\n");
    // A workbook busy with another game ends here only when the player chose
    // Cancel, which means not saving. A spreadsheet that has it open is not
    // the player's choice: that entry is kept until the spreadsheet lets go.
    // An entry outside the ranking has nothing to keep.
    const bool cancelled = outcome.kind == store::Outcome::Kind::LockBusy &&
                           outcome.reason != store::Reason::OpenInSpreadsheet;
    if (cancelled || !placed)
        return failed + kNotSaved;
    store::Outcome kept;
    rankings_.whileSaving([&] { kept = rankings_.keptEntries().keep(corner_, pending); });
    if (kept.ok())
        return failed + kKeptHere;
    return failed + kNotSaved + QStringLiteral("\n") + ranking::keptFileProblem(kept);
}

} // namespace ranking
