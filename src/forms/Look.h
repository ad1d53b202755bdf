// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How every window and control looks, whatever the desktop: the classic
// system colours that the designs take for granted (black text, a light grey
// button face, white text boxes) and one style, so that neither a dark theme
// nor the platform's own style can repaint a screen.

#include <QPalette>

class QStyle;
class QWidget;

namespace forms {

// The classic system colours, every role of every group set, so that nothing
// of the desktop's palette shows through. Disabled captions are grey.
const QPalette& classicPalette();

// The one palette object for the colours of `palette`. The style keeps the
// faces it has drawn by palette object; a control built again on the next
// opening of its screen is given the same object, and its faces are drawn
// from that store instead of filling it anew.
QPalette sharedPalette(const QPalette& palette);

// The style every window and control paints with.
QStyle* classicStyle();

// Gives `widget` and every widget inside it the classic style.
void useClassicStyle(QWidget* widget);

} // namespace forms
