// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers read from and written as text the classic way: the games keep
// counters and clocks in label captions, and the ranking workbook keeps scores
// that people may have typed as text, so both read and write numbers alike.

#include <QString>
#include <QStringView>

namespace text {

// Reads the number at the start of a text the classic way: blanks (space, tab,
// line feed) are skipped wherever they stand, then an optional sign, digits, an
// optional fraction and an optional exponent are taken; reading stops at the
// first other character. "12abc" is 12; "" and "abc" are 0.
double val(QStringView text);

// Converts to a 16-bit integer: nearest, halves to even, saturating at the
// ends of the range instead of overflowing. NaN becomes 0.
qint16 toInt16(double value);

// A caption read as a 16-bit integer.
inline qint16 int16Of(QStringView text) {
    return toInt16(val(text));
}

// Writes a number as plain decimal text, "10", "-3", "29.5", rounded to 15
// significant digits as the classic toolkit does ("0.3" for 0.1 + 0.2); never
// an exponent.
QString str(double value);

} // namespace text
