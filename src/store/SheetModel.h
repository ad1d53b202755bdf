// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The worksheet behind a Sheet: its parsed XML, an index of its rows and a record of the
// edits that the workbook must follow up when it saves (styles, calculation chain, extent).

#include "store/XlsxError.h"
#include "store/XmlScan.h"

#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace store::detail {

using CellPos = std::pair<int, int>; // row, column

// Column number of a cell reference such as "AB12" (1..kMaxColumn), or 0.
int columnOfRef(const char* ref);
// "AB12" from row 12, column 28.
std::string cellRef(int row, int col);
// Row and column of "AB12", or nullopt.
std::optional<CellPos> parseCellRef(const char* ref);

// `text` with the thousands separators of the number it starts with taken out ("1,200点").
QString withoutGroupingCommas(const QString& text);

// The text of a <si> or <is> element: its <t> and rich-text runs, without phonetic guides.
QString stringItemText(const pugi::xml_node& item);

// Removes the cached results of the formulas in the cells of one <row>; true if it has any
// formula.
bool dropCachedResults(pugi::xml_node row);

// Appends text[span] (rows of a <sheetData> and what stands between them; `rows` are the rows'
// spans inside it) to `out`, with the cached results of formulas removed where `dropCached`
// says so. Parses in chunks of about a megabyte, never the whole run at once.
bool appendRows(std::string_view text, xml::Span span, const std::vector<xml::Span>& rows,
                bool dropCached, std::string* out, bool* anyFormula, const QString& partName,
                XlsxError* error);

// The worksheet behind a Sheet. Its rows are not parsed as one tree: the part's text is kept,
// its rows are found by a scan, and only the rows that are read or written are parsed (into
// `rowsDoc`); everything else is written back as the bytes it was. The rest of the worksheet
// (<cols>, <dimension>, ...) is a small tree of its own, `doc`.
struct SheetModel {
    enum class WriteKind { Text, QuotedText, Number };

    pugi::xml_document doc; // the worksheet without the content of <sheetData>
    pugi::xml_node worksheet;
    pugi::xml_node sheetData; // in `doc`; null until the first write if the part has none
    QByteArray source;        // the worksheet part as stored
    xml::ListSpans rowList;   // where its rows stand in `source`
    QString partName;

    // The shared strings, kept as text and parsed one item at a time when a cell uses one.
    QByteArray sharedSource;
    xml::ListSpans sharedList;

    // Filled by writes.
    bool modified = false;
    std::map<CellPos, std::pair<pugi::xml_node, WriteKind>> writes;
    std::set<CellPos> removedFormulas;
    std::set<std::string> removedSharedMasters; // si of shared formulas whose master went

    // Takes the worksheet's text; fails if it is damaged or not a worksheet.
    bool load(QByteArray text, const QString& name, XlsxError* error);
    // Takes the shared strings' text; fails if it is damaged.
    bool loadSharedStrings(QByteArray text, const QString& name, XlsxError* error);

    pugi::xml_node findRow(int row) const;
    pugi::xml_node findCell(int row, int col) const;
    pugi::xml_node cellForWrite(int row, int col);

    QString text(int row, int col) const;
    std::optional<double> number(int row, int col) const;
    bool isText(int row, int col) const; // a shared, inline or formula string
    void setText(int row, int col, const QString& text);
    void setNumber(int row, int col, double value);

    // Calls `visit` with every row as it stands now, parsing the untouched ones a chunk at a
    // time; stops at the first call that returns true and returns true then.
    bool anyRow(const std::function<bool(pugi::xml_node)>& visit, bool* found,
                XlsxError* error) const;
    // The worksheet's text with the edits made; with `dropCached`, every formula loses its
    // cached result (anyFormula says whether there was one).
    bool serialize(bool dropCached, std::string* out, bool* anyFormula, XlsxError* error);

  private:
    pugi::xml_node materialize(size_t segment) const;
    pugi::xml_node rowForWrite(int row);
    int newCellStyle(const pugi::xml_node& row, int col) const;
    void clearValue(pugi::xml_node cell, int row, int col);
    // The cell to write at a valid position, its old value and formula gone;
    // null outside the worksheet.
    pugi::xml_node emptyCellForWrite(int row, int col);
    pugi::xml_node addValueChild(pugi::xml_node cell, const char* local);

    mutable pugi::xml_document rowsDoc;
    // Row k of rowList.items: its number, and its tree once it has been parsed.
    std::vector<int> rowNumbers;
    mutable std::map<size_t, pugi::xml_node> parsedRows;
    // (row number, k) by number, the first of duplicate rows only.
    std::vector<std::pair<int, std::uint32_t>> rowIndex;
    std::optional<size_t> rowAt(int row) const;
    std::map<int, pugi::xml_node> newRows; // rows the sheet did not have, in rowsDoc
    mutable std::map<size_t, QString> sharedCache;
    QString sharedName;
};

} // namespace store::detail
