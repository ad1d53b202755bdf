// SPDX-License-Identifier: GPL-3.0-or-later
#include "ranking/RankingTable.h"

#include "book/Corner.h"

namespace ranking {

namespace {

// Turns the ranking sheet into tab-separated text. A heading line comes first, then one line for
// each corner and place, with cells found through that corner's columns. Names and comments go
// through the escaping helper, since a raw tab or line break would shift the fields.
QString field(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        // Doubled so that a typed backslash followed by t comes out as \\t, distinct from the \t
        // written for a real tab.
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

QString formatRankingTable(const store::Sheet& sheet) {
    QString out = QStringLiteral("corner\tplace\tname\tscore\tcomment\n");
    for (const store::Corner corner : store::kAllCorners) {
        const store::Columns cols = store::columnsOf(corner);
        for (int place = 1; place <= store::kPlaces; ++place) {
            // Places count from 1, so place 1 is kFirstRow itself and place 3 is kFirstRow + 2.
            const int row = store::kFirstRow + place - 1;
            out += QLatin1String(store::cornerKey(corner)) + u'\t' + QString::number(place) +
                   u'\t' + field(sheet.text(row, cols.name)) + u'\t' +
                   QString::number(sheet.score(row, cols.score)) + u'\t' +
                   field(sheet.text(row, cols.comment)) + u'\n';
        }
    }
    return out;
}

} // namespace ranking
