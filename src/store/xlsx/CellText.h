// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>
#include <string_view>

namespace store {

// Longest text a worksheet cell holds, in UTF-16 code units (the spreadsheet limit).
constexpr int kMaxCellChars = 32767;

// Writes `text` in the _xHHHH_ form used by worksheet strings: characters that XML 1.0 cannot
// carry (controls other than tab and LF, U+FFFE/U+FFFF, unpaired surrogates) and CR (which an
// XML reader would turn into LF) become _xHHHH_; DEL is escaped too. A literal "_xHHHH_" already
// in the text keeps its meaning by writing its underscore as _x005F_.
QString escapeCellText(const QString& text);

// Reverses escapeCellText: every _xHHHH_ becomes the UTF-16 code unit HHHH.
QString unescapeCellText(const QString& text);

// Cuts `text` to kMaxCellChars code units without splitting a surrogate pair.
QString truncateCellText(const QString& text);

// `text` with the full-width forms of ASCII characters (U+FF01 to U+FF5E, as a Japanese input
// method types digits and signs), the ideographic space U+3000 and the minus sign U+2212 in
// their ASCII forms, as compatibility folding gives them, so that a score typed as "１２０点"
// reads like "120点". Everything else is left as it is ("①" stays "①").
QString foldToAscii(QString text);

// Parses the content of a <v> element as a finite number (surrounding blanks allowed).
std::optional<double> parseCellNumber(std::string_view v);

// Shortest text that reads back as exactly `value`, for a <v> element ("80", "2.5", "1E+20").
std::string cellNumberText(double value);

} // namespace store
