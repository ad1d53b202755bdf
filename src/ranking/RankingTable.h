// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "xlsx/Sheet.h"

#include <QString>

namespace ranking {

// The three corners' rankings as plain text (for `wakumoko --print-ranking`), one line each,
// fields separated by tabs:
//   corner<TAB>place<TAB>name<TAB>score<TAB>comment
//   mole<TAB>1<TAB>たろう<TAB>80<TAB>やったね
// with corners "mole", "renda", "slot", places 1..3, the score as an integer (store::Sheet::score).
// In names and comments a backslash, tab, LF and CR are written as \\, \t, \n and \r so that
// every entry stays on its line. Every line ends with "\n".
QString formatRankingTable(const store::Sheet& sheet);

} // namespace ranking
