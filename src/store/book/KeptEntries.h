// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "book/Corner.h"
#include "book/Outcome.h"
#include "book/Places.h"

#include <QSet>
#include <QString>

#include <functional>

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
// against the top three of that moment as a board would place it, even where a place holds an
// equal entry (the same player may well score the same twice). Just before that workbook is
// renamed into place the entries are marked as saving (markSaving), and they are forgotten
// once it is (forget). A process that dies in between leaves them marked: the next merge
// counts a marked entry as saved when a place holds its equal, so it never goes in twice.
// (Placing again one that has since been pushed out changes nothing: what pushed it out still
// ranks above it.) The one case left is a save that failed after the mark with a place holding
// an equal entry by chance: that entry is then counted as saved.
class KeptEntries {
  public:
    struct Entry {
        Corner corner = Corner::Mole;
        Place place;
        QString id;          // unique among kept entries, so that forget() removes just these
        QString source;      // the file it was read from
        bool saving = false; // it went into a workbook whose save may have been cut short
    };
    struct Contents;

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
    // are left in it, and the outcome says which file; something other than a regular file,
    // or a file of more than a few megabytes, is refused without being read. An entry that is
    // not whole is set aside alone into "<file>.damaged-<time>"; the others load.
    Outcome load();
    const std::vector<Entry>& loaded() const { return loaded_; }

    // For a RankingBook::modify edit: places every loaded entry in its corner's rows, in the
    // order they were kept; an entry already there counts as saved. Works from what the sheet
    // holds, so it may run again on a sheet read afresh.
    void mergeInto(Sheet& sheet) const;

    // Just before the workbook holding mergeInto()'s work is renamed into place (the last
    // argument of RankingBook::modify): marks the loaded entries as saving.
    Outcome markSaving();

    // After the modify that held mergeInto() succeeded: removes the loaded entries from their
    // files. Entries another copy of the game kept meanwhile stay.
    Outcome forget();

    // Renames a file of kept entries that cannot be read (Reason::Damaged) to
    // "<file>.damaged-<time>", so that its contents stay on disk for someone to look at and
    // new entries have a place to go. The new name, or empty if it cannot be renamed.
    static QString moveAside(const QString& path);

  private:
    QString fileFor(const QString& resolvedWorkbook) const;
    // Changes, under each file's lock, the files the loaded entries came from.
    Outcome rewriteLoaded(const std::function<void(Contents&, const QSet<QString>&)>& change) const;
    static Outcome setAsideInvalid(const QString& path, Contents* contents);

    QString folder_;
    QString workbook_;
    std::vector<Entry> loaded_;
};

// The workbook's real path, resolved as far as the file system allows now: through links when
// the file exists, within its real folder when only the folder does, else made absolute.
QString resolvedWorkbookPath(const QString& path);

} // namespace store
