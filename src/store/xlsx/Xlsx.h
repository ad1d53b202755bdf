// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "xlsx/Sheet.h"
#include "zip/XlsxError.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace store {

namespace zip {
class Sink;
}

// An .xlsx workbook held in memory, reduced to what the ranking store needs: the active
// worksheet's cells. Saving patches the original archive: only the edited cells of that sheet
// change (and the styles, calculation chain and package bookkeeping they require); every other
// part is copied as it was.
class Workbook {
  public:
    Workbook();
    ~Workbook();
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;

    // Reads the archive: finds the workbook part through the package relationships, the active
    // sheet through bookViews/activeTab and the workbook relationships, and parses it together
    // with the shared strings. Hostile input is bounded (see ZipArchive.h and XmlPart.h).
    bool load(const QByteArray& archive, XlsxError* error);

    Sheet& sheet();
    const Sheet& sheet() const;
    bool isModified() const;
    // Damage met after loading, in rows or shared strings read further on. The sheet reads
    // such cells as empty; a workbook with it is never saved.
    const std::optional<XlsxError>& lateError() const;
    // Archive entry name of the active worksheet ("xl/worksheets/sheet1.xml").
    const QString& sheetPartName() const;

    // The archive with the sheet's edits patched in (the original bytes if nothing changed).
    // Fails without side effects if a part it has to touch is damaged, or if the edit would
    // orphan the cells sharing a removed formula (kind Refused).
    bool save(QByteArray* out, XlsxError* error);
    // The same, written to `out` as it is made, so that it is never held in memory.
    bool save(zip::Sink& out, XlsxError* error);

    // A new workbook with one empty worksheet.
    static QByteArray freshArchive();

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace store
