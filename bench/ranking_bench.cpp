// SPDX-License-Identifier: GPL-3.0-or-later
// One registration as a register board does it: lock, read the workbook, put an entry into a
// corner's top three, patch the cells and save atomically. On a workbook holding only the
// rankings, and on one that also holds 100,000 other cells.
//
//   build/bench/ranking_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "book/Corner.h"
#include "book/RankingBook.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace store;

// Runs inside RankingBook::modify, so it only edits the sheet it is handed and leaves saving to
// the caller.
void registerEntry(Sheet& sheet, const QString& name, int score) {
    const Columns cols = columnsOf(Corner::Mole);
    struct Entry {
        QString name;
        qint16 score;
        QString comment;
    };
    // The entries are copied out first because the loop at the end writes over the same rows.
    std::vector<Entry> top;
    for (int row = kFirstRow; row < kFirstRow + kPlaces; ++row)
        if (!sheet.text(row, cols.name).isEmpty())
            top.push_back({sheet.text(row, cols.name), sheet.score(row, cols.score),
                           sheet.text(row, cols.comment)});
    // This relies on the rows being in descending order. A tie goes below the older entry: with
    // 300 and 200 on the sheet, a new 200 becomes third.
    auto at = top.begin();
    while (at != top.end() && at->score >= score)
        ++at;
    top.insert(at, {name, qint16(score), QStringLiteral("がんばった")});
    // An entry pushed past the last place is dropped; with fewer entries than places, the
    // remaining rows are left alone.
    for (int place = 0; place < kPlaces && place < int(top.size()); ++place) {
        const int row = kFirstRow + place;
        sheet.setText(row, cols.name, top[size_t(place)].name);
        sheet.setNumber(row, cols.score, top[size_t(place)].score);
        sheet.setText(row, cols.comment, top[size_t(place)].comment);
    }
}

// 10,000 rows of 10 cells (numbers and strings) to the right of the corners.
void fillOtherCells(Sheet& sheet) {
    for (int row = 1; row <= 10000; ++row)
        for (int col = 20; col < 30; ++col) {
            // Odd columns get numbers, so row 2, column 21 holds 22. The five even columns of a
            // row share one string, giving 10,000 distinct strings in 50,000 text cells.
            if (col % 2)
                sheet.setNumber(row, col, row * 0.5 + col);
            else
                sheet.setText(row, col, QStringLiteral("記録%1").arg(row));
        }
}

void registrations(benchmark::State& state, bool manyCells) {
    QTemporaryDir dir;
    RankingBook book(dir.filePath(QStringLiteral("ranking.xlsx")));
    // The filler goes in before the timed loop, so its cost stays out of the result.
    if (!book.open().ok() || (manyCells && !book.modify(fillOtherCells, 0).ok())) {
        state.SkipWithError("cannot set up the workbook");
        return;
    }
    int n = 0;
    // On an empty table, n from 1 to 499 takes first place each time; n = 500 scores 0 and lands
    // below a full table.
    for (auto _ : state) {
        ++n;
        const Outcome o = book.modify(
            [&](Sheet& s) { registerEntry(s, QStringLiteral("プレイヤー%1").arg(n), n % 500); }, 0);
        if (!o.ok()) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("registration failed");
            break;
        }
    }
}

void BM_RegisterOnRankingOnlyWorkbook(benchmark::State& state) {
    registrations(state, false);
}
void BM_RegisterBeside100kCells(benchmark::State& state) {
    registrations(state, true);
}

void BM_ReadBeside100kCells(benchmark::State& state) {
    QTemporaryDir dir;
    RankingBook book(dir.filePath(QStringLiteral("ranking.xlsx")));
    if (!book.modify(fillOtherCells, 0).ok()) {
        state.SkipWithError("cannot set up the workbook");
        return;
    }
    for (auto _ : state) {
        QString name;
        book.read([&](const Sheet& s) { name = s.text(kFirstRow, columnsOf(Corner::Mole).name); });
        // Keeps the compiler from discarding the read as unused.
        benchmark::DoNotOptimize(name);
    }
}

BENCHMARK(BM_RegisterOnRankingOnlyWorkbook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegisterBeside100kCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBeside100kCells)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
