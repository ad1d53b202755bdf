// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/Places.h"

#include "xlsx/Sheet.h"

#include <algorithm>

namespace store {

// Carries a corner's top three between the sheet and plain values, and ranks entries among them.
// Callers read the rows, place entries in that copy and write it back; the sheet changes only in
// writePlaces.
Places readPlaces(const Sheet& sheet, Corner corner) {
    const Columns col = columnsOf(corner);
    Places places;
    for (int i = 0; i < kPlaces; ++i) {
        const int row = kFirstRow + i;
        places[i] = {sheet.text(row, col.name), sheet.score(row, col.score),
                     sheet.text(row, col.comment)};
    }
    return places;
}

void writePlaces(Sheet& sheet, Corner corner, const Places& places) {
    const Columns col = columnsOf(corner);
    for (int i = 0; i < kPlaces; ++i) {
        const int row = kFirstRow + i;
        const Place& p = places[i];
        if (sheet.text(row, col.name) == p.name && sheet.score(row, col.score) == p.score &&
            sheet.text(row, col.comment) == p.comment)
            continue;
        // One differing value is enough to rewrite all three cells of the row.
        sheet.setText(row, col.name, p.name);
        sheet.setNumber(row, col.score, p.score);
        sheet.setText(row, col.comment, p.comment);
    }
}

// A tie ranks below: with scores 50, 40, 30 an entry of 40 fails the first two tests and replaces
// the 30, giving 50, 40, 40.
int placeEntry(Places& places, const Place& entry) {
    if (entry.score > places[0].score) {
        const Place oldFirst = places[0];
        places[0] = entry;
        // The second place must move down before the old first overwrites it.
        places[2] = places[1];
        places[1] = oldFirst;
        return 0;
    }
    if (entry.score > places[1].score) {
        places[2] = places[1];
        places[1] = entry;
        return 1;
    }
    if (entry.score > places[2].score) {
        places[2] = entry;
        return 2;
    }
    return -1;
}

bool holds(const Places& places, const Place& entry) {
    return std::find(places.begin(), places.end(), entry) != places.end();
}

} // namespace store
