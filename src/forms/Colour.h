// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colours as the designs write them: &H00BBGGRR& (blue in the high byte), or
// &H800000xx& for one of the system's colours.

#include <QColor>
#include <QPalette>

namespace forms {

using Colour = quint32;

constexpr Colour bgr(int red, int green, int blue) {
    return Colour(red) | (Colour(green) << 8) | (Colour(blue) << 16);
}

// The system colour roles that the designs use.
constexpr Colour kButtonFace = 0x8000000F;
constexpr Colour kButtonShadow = 0x80000010;
constexpr Colour kButtonText = 0x80000012;
constexpr Colour kWindowBackground = 0x80000005;
constexpr Colour kWindowText = 0x80000008;

QColor toQColor(Colour colour, const QPalette& palette);

} // namespace forms
