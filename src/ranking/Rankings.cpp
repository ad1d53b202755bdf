// SPDX-License-Identifier: GPL-3.0-or-later
#include "ranking/Rankings.h"
#include "ranking/Messages.h"

#include "book/RankingBook.h"
#include "forms/Runtime.h"

#include <QDir>

namespace ranking {

// Opens the ranking workbook for the screens and puts entries kept after failed saves back into
// it. Each opening makes a new book object, so a changed lock clock or kept folder reaches only
// books made later. File work runs inside whileBusy and its results are read straight afterwards,
// so the work must have finished when that call returns. An empty keptFolder selects the default
// folder.
Rankings::Rankings(QString path, SharedVariables& shared, forms::Runtime& runtime, int lockWaitMs,
                   QString keptFolder)
    : path_(std::move(path)), shared_(shared), runtime_(runtime), lockWaitMs_(lockWaitMs),
      keptFolder_(keptFolder.isEmpty() ? store::KeptEntries::defaultFolder()
                                       : std::move(keptFolder)) {}

std::shared_ptr<store::RankingBook> Rankings::book() const {
    auto book = std::make_shared<store::RankingBook>(path_, *lockTime_);
    book->setMemoryFolder(keptFolder_);
    return book;
}

void Rankings::openWorkbook() {
    shared_.book = book();
    store::Outcome outcome;
    // The lambda holds its own shared_ptr, so the book being opened stays alive and stays the same
    // one even if shared_.book is replaced meanwhile.
    whileReading([&, book = shared_.book] { outcome = book->open(lockWaitMs_); });
    if (!outcome.ok())
        runtime_.message(ranking::message(outcome));
}

void Rankings::openWorkbookToView() {
    shared_.book = book();
}

void Rankings::saveKeptEntries() {
    store::KeptEntries kept = keptEntries();
    store::Outcome loaded;
    QString aside;
    whileSaving([&] {
        loaded = kept.load();
        // Told once: the next start finds a fresh file.
        if (loaded.reason == store::Reason::Damaged)
            aside = store::KeptEntries::moveAside(loaded.path);
        if (kept.loaded().empty())
            return;
        // Works on a separate book, so shared_.book keeps whatever a screen opened last.
        const store::Outcome saved = book()->modify(
            [&](store::Sheet& sheet) {
                // Read again inside the change, so that what is merged is the kept file as it
                // stands now, not as it was before a wait for the lock.
                kept.load();
                kept.mergeInto(sheet);
            },
            lockWaitMs_, [&] { kept.markSaving(); });
        // A failed forget() is harmless: saved entries are recognised in the
        // workbook and not put in again.
        if (saved.ok())
            kept.forget();
    });
    if (!loaded.ok())
        runtime_.message(ranking::keptFileProblem(loaded) +
                         (aside.isEmpty()
                              ? QString()
                              : QStringLiteral("\nこのファイルは次の名前で残しました。\n") +
                                    QDir::toNativeSeparators(aside)));
}

void Rankings::whileSaving(const std::function<void()>& save) {
    runtime_.whileBusy(QStringLiteral("保存しています…"), save);
}

void Rankings::whileReading(const std::function<void()>& read) {
    runtime_.whileBusy(QStringLiteral("ランキングを読み込んでいます…"), read);
}

} // namespace ranking
