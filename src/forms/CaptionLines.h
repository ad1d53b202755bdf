// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a button's caption breaks when it does not fit on one line: between
// words, as a Japanese reader expects ("連打 / コーナーへ", not "連打コー /
// ナーへ"), balanced so that neither line is much longer than the other.

#include <QFontMetrics>
#include <QStringList>

namespace forms {

// The caption's lines for a box `width` pixels wide: one line when it fits;
// otherwise breaks that are both word boundaries and allowed line breaks, as
// few lines as possible and the longest as short as possible. Empty when no
// such breaks make it fit, and the caller wraps it character by character.
QStringList captionLines(const QString& text, const QFontMetrics& metrics, int width);

// Starts loading the word dictionary in the background, ahead of the first
// captionLines().
void prepareCaptionLines();

} // namespace forms
