// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How every window and control looks, whatever the desktop: the classic
// system colours that the designs take for granted (black text, a light grey
// button face, white text boxes) and one style, so that neither a dark theme
// nor the platform's own style can repaint a screen.

#include <QPalette>

namespace forms {

// The classic system colours, every role of every group set, so that nothing
// of the desktop's palette shows through. Disabled captions are grey.
const QPalette& classicPalette();

// The palette that every palette with these colours is drawn with: the same
// object, and so the same cache key, for as long as the program runs. The
// style's cached pixmaps of a control are found again only under the same key.
QPalette sharedPalette(const QPalette& palette);

// How many sets of colours sharedPalette has been asked for: as many as the
// screens use, however often they are opened.
qsizetype sharedPaletteCount();

// Makes the classic look the application's: its palette, and one style,
// Fusion with the classic toolkit's details. Every window, control and box
// takes them from the application. A runtime installs it when made, so that
// tests and snapshots, which do not start as the program does, look the same.
void installClassicLook();

} // namespace forms
