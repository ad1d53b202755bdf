// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace store {

// Which kind of file system a workbook's folder stood on when a workbook was last seen there,
// remembered between runs in the user's data folder (one small file a folder), so that a
// missing workbook on a share that has dropped, its mount point left empty on this computer's
// own disk, is told apart from a workbook that is not there yet. A brand-new share has nothing
// remembered, and a workbook the teacher removed on purpose is missing from the same kind of
// file system as before: both get a new workbook.
class ShareRecord {
  public:
    // `folder`: where the record is kept (empty: nothing is remembered); `workbookFolder`:
    // the real path of the folder the workbook is in.
    ShareRecord(QString folder, QString workbookFolder);

    // Whether a missing workbook may be created anew: false when the folder now stands on
    // another kind of file system than a workbook was last seen on there.
    bool mayCreate() const;
    // Notes the kind of file system of the folder, where a workbook has just been seen.
    // Writes only when that changed; a failure to write is not the player's concern (the
    // record is a safeguard, and the next save tries again).
    void seen() const;

  private:
    long recalled() const;
    QString file_;
    QString workbookFolder_;
};

} // namespace store
