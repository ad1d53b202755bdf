// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The worksheet behind a Sheet: its parsed XML, an index of its rows and a record of the
// edits that the workbook must follow up when it saves (styles, calculation chain, extent).

#include "store/XlsxError.h"

#include <QString>

#include <pugixml.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>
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

// The text of a <si> or <is> element: its <t> and rich-text runs, without phonetic guides.
QString stringItemText(const pugi::xml_node& item);

struct SheetModel {
    enum class WriteKind { Text, QuotedText, Number };

    pugi::xml_document doc;
    pugi::xml_node worksheet;
    pugi::xml_node sheetData; // null until the first write if the part has none
    std::map<int, pugi::xml_node> rows;
    std::vector<pugi::xml_node> sharedStrings; // <si> items of the workbook's string table

    // Filled by writes.
    bool modified = false;
    std::map<CellPos, std::pair<pugi::xml_node, WriteKind>> writes;
    std::set<CellPos> removedFormulas;
    std::set<std::string> removedSharedMasters; // si of shared formulas whose master went

    // Indexes the rows of the parsed document; fails if it is not a worksheet.
    bool index(XlsxError* error);

    pugi::xml_node findRow(int row) const;
    pugi::xml_node findCell(int row, int col) const;
    pugi::xml_node cellForWrite(int row, int col);

    QString text(int row, int col) const;
    std::optional<double> number(int row, int col) const;
    bool isText(int row, int col) const; // a shared, inline or formula string
    void setText(int row, int col, const QString& text);
    void setNumber(int row, int col, double value);

  private:
    pugi::xml_node rowForWrite(int row);
    int newCellStyle(const pugi::xml_node& row, int col) const;
    void clearValue(pugi::xml_node cell, int row, int col);
    // The cell to write at a valid position, its old value and formula gone;
    // null outside the worksheet.
    pugi::xml_node emptyCellForWrite(int row, int col);
    pugi::xml_node addValueChild(pugi::xml_node cell, const char* local);
};

} // namespace store::detail
