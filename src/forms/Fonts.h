// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fonts that the designs name are Windows faces; each resolves to an
// installed free face of the same kind, with fallbacks, so that a missing face
// never breaks a screen.

#include "forms/Design.h"

#include <QFont>
#include <QStringList>

namespace forms {

// The installed faces to try for a design's font family, best first.
QStringList substitutesFor(const QString& designFamily);

// The font for a control or screen; points become pixels at 96 per inch so
// that text fits the twip-measured boxes on every platform.
QFont designFont(const FontSpec& wanted);

// The application's default face, for controls and screens without a font.
QFont defaultFont();

// Whether `font` draws character `c` as nothing: its face maps it to an empty
// glyph. Qt falls back to another face only for characters a face lacks, so
// such a character would show as a gap.
bool drawsBlank(const QFont& font, char32_t c);

// The font to show `text` in: `font` itself, or, when its face draws a blank
// for a visible character of the text, the same font in the first installed
// fallback face that draws them all.
QFont fontToShow(const QFont& font, const QString& text);

// `font` on its own face only, when that face does not claim Latin and has a
// glyph for every character of `text`; otherwise `font` unchanged. Qt loads a
// font that may fall back to other faces once per script its text uses (kana,
// kanji, Latin, the Cyrillic of the text-art figures...) when its face does
// not claim Latin: several engines of the same face and size, each a good
// share of start-up. A font that never falls back loads one. Text the face
// covers draws the same either way. Not for text the player types, which may
// need any face.
QFont fontWithoutFallback(const QFont& font, const QString& text);

} // namespace forms
