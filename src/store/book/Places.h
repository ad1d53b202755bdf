// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One corner's top three as plain values, and the one rule by which an entry
// takes a place among them. The register boards and the entries kept on this
// computer both go through it, so that an entry lands where a board would have
// put it.

#include "book/Corner.h"

#include <QString>
#include <QtGlobal>

#include <array>

namespace store {

class Sheet;

struct Place {
    QString name;
    qint16 score = 0;
    QString comment;
    bool operator==(const Place&) const = default;
};

// Places one to three, index 0 to 2.
using Places = std::array<Place, kPlaces>;

// The corner's rows as a board reads them: names and comments as text, scores
// as 16-bit integers (Sheet::score).
Places readPlaces(const Sheet& sheet, Corner corner);

// Writes the rows that differ from what the sheet holds; a row left as it was
// keeps its cells untouched, even a score that does not read as a number.
void writePlaces(Sheet& sheet, Corner corner, const Places& places);

// Puts `entry` in the first place whose score it is strictly greater than:
// into place one the old first moves to place two and the old second to three;
// into place two the old second moves to three; the old third is dropped either
// way. Returns the place taken (0 to 2), or -1 when the entry beats none and
// the places stay as they were.
int placeEntry(Places& places, const Place& entry);

// Whether a place holds exactly this name, score and comment.
bool holds(const Places& places, const Place& entry);

} // namespace store
