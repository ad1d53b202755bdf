// SPDX-License-Identifier: GPL-3.0-or-later
#include "ranking/Rankings.h"

#include "forms/Runtime.h"
#include "store/RankingBook.h"

namespace ranking {

Rankings::Rankings(QString path, SharedVariables& shared, forms::Runtime& runtime, int lockWaitMs)
    : path_(std::move(path)), shared_(shared), runtime_(runtime), lockWaitMs_(lockWaitMs) {}

void Rankings::openWorkbook() {
    shared_.book = std::make_shared<store::RankingBook>(path_);
    const store::Outcome outcome = shared_.book->open(lockWaitMs_);
    if (!outcome.ok())
        runtime_.message(outcome.message());
}

void Rankings::openWorkbookToView() {
    shared_.book = std::make_shared<store::RankingBook>(path_);
}

} // namespace ranking
