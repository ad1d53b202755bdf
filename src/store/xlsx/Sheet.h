// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "xlsx/CellText.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace store {

constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;

namespace detail {
struct SheetModel;
}

// Cell access to the active worksheet of a workbook held in memory. Rows and columns are
// 1-based; positions outside the worksheet read as empty and are never written.
class Sheet {
  public:
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    // Empty or missing cell -> ""; shared or inline strings as stored (rich text runs joined,
    // phonetic guides left out); a number -> plain decimal text ("12", "-3", "29.5");
    // booleans -> "TRUE"/"FALSE"; an error or date cell -> its stored value ("#N/A").
    QString text(int row, int col) const;
    // A numeric cell rounded to nearest with halves to even, saturating at -32768..32767;
    // a text cell read as a caption is, after full-width digits and signs are folded to
    // ASCII and thousands separators dropped ("120" -> 120, "12点" -> 12, "１２０点" -> 120,
    // "１，２００点" -> 1200, "abc" -> 0);
    // anything else (boolean, empty, error, date) -> 0.
    qint16 score(int row, int col) const;
    // The value of a numeric cell, if it is one.
    std::optional<double> number(int row, int col) const;

    // Always a string cell, never a formula; text longer than kMaxCellChars is cut.
    // A formula the cell held is removed; its style is kept, except that text starting with
    // = + - @ gets a quote-prefixed variant of it so that a spreadsheet keeps it as text.
    void setText(int row, int col, const QString& text);
    // A numeric cell. NaN and infinities cannot be stored as numbers and become #NUM!.
    void setNumber(int row, int col, double value);

  private:
    friend class Workbook;
    explicit Sheet(detail::SheetModel& model) : m_(model) {}
    detail::SheetModel& m_;
};

} // namespace store
