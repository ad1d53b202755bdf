// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "book/Corner.h"
#include "book/Outcome.h"
#include "book/Places.h"

#include <QString>

#include <vector>

namespace store {

class Sheet;

// Ranking entries that could not be saved in the workbook, kept on this computer until a
// later save takes them in.
//
// They live in a small JSON file in the user's data folder, one file per workbook, named after
// the workbook's real path ("kept-<hash>.json", the path written inside as well). Every change
// rewrites the file atomically (AtomicFile) under a lock file beside it, so that two copies of
// the game on this computer never lose each other's entries and a failure leaves the old file
// as it was.
//
// An entry goes into the workbook inside RankingBook::modify (mergeInto), placed by its score
// against the top three of that moment as a board would place it, and is forgotten only after
// that modify succeeded (forget). An entry whose name, score and comment a place already holds
// counts as saved, so a process that dies between the save and forget() never puts it in
// twice.
class KeptEntries {
  public:
    struct Entry {
        Corner corner = Corner::Mole;
        Place place;
        QString id;     // unique among kept entries, so that forget() removes just these
        QString source; // the file it was read from
    };

    static constexpr int kLockWaitMs = 2000;

    // `folder`: where the files are kept; `workbook`: the workbook's path as the game names it.
    KeptEntries(QString folder, QString workbook);

    // The user's data folder, where the default workbook lives too.
    static QString defaultFolder();

    // The file for the workbook as its path resolves now.
    QString filePath() const;

    // Adds an entry to the file. Names and comments are kept as the workbook would store
    // them (cut to a cell's length), so that a saved entry is recognised as the same one.
    Outcome keep(Corner corner, const Place& entry);

    // Reads what is kept for the workbook, under the path as it resolves now and as it was
    // named (a share that was unreachable when the entry was kept resolves differently once
    // it is back). A missing file means nothing is kept. Entries of a file that cannot be read
    // are left in it, and the outcome says which file.
    Outcome load();
    const std::vector<Entry>& loaded() const { return loaded_; }

    // For a RankingBook::modify edit: places every loaded entry in its corner's rows, in the
    // order they were kept; an entry already there counts as saved. Works from what the sheet
    // holds, so it may run again on a sheet read afresh.
    void mergeInto(Sheet& sheet) const;

    // After the modify that held mergeInto() succeeded: removes the loaded entries from their
    // files. Entries another copy of the game kept meanwhile stay.
    Outcome forget();

    // Renames a file of kept entries that cannot be read (Reason::Damaged) to
    // "<file>.damaged-<time>", so that its contents stay on disk for someone to look at and
    // new entries have a place to go. The new name, or empty if it cannot be renamed.
    static QString moveAside(const QString& path);

  private:
    QString fileFor(const QString& resolvedWorkbook) const;

    QString folder_;
    QString workbook_;
    std::vector<Entry> loaded_;
};

// The workbook's real path, resolved as far as the file system allows now: through links when
// the file exists, within its real folder when only the folder does, else made absolute.
QString resolvedWorkbookPath(const QString& path);

} // namespace store
