// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The values that screens hand to each other. One object lives for the whole
// run; every screen that needs it receives it. Integers are 16-bit, as the
// games compute with them.

#include <QString>

#include <memory>

namespace store {
class RankingBook;
}

namespace ranking {

struct SharedVariables {
    // The score of the ranked game that ended last.
    qint16 score = 0;

    // The pending ranking entry: filled by a result screen just before it
    // opens its register board, which consumes it and clears it to 0, "0", "0".
    QString newna;
    qint16 newpnt = 0;
    QString newkomen;

    // The ranking row a board read last.
    QString cellna;
    qint16 cellpnt = 0;
    QString cellkomen;

    // The ranking workbook opened last: by the end of a ranked game or by a
    // view-only board. The register boards use the one their game opened.
    std::shared_ptr<store::RankingBook> book;

    // The monster as it goes into the arena.
    qint16 myhpp = 0;
    qint16 myhack = 0;
    qint16 mytisei = 0;
    qint16 mysutoresu = 0;
    QString myname;
    qint16 taisen = 0; // the chosen opponent, 0 to 3

    // 1 once the strongest arena opponent has been beaten; nothing sets it back.
    qint16 kakusiok = 0;
};

} // namespace ranking
