// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Colour.h"

namespace forms {

namespace {

// Looks only at the low byte, so toQColor() must test the top bit first: a plain 0x0F would also
// give Button.
QPalette::ColorRole systemRole(Colour colour) {
    switch (colour & 0xFF) {
    case 0x05:
        return QPalette::Base;
    case 0x08:
        return QPalette::Text;
    case 0x0D:
        return QPalette::Highlight;
    case 0x0E:
        return QPalette::HighlightedText;
    case 0x0F:
        return QPalette::Button;
    case 0x10:
        return QPalette::Dark;
    case 0x12:
        return QPalette::ButtonText;
    case 0x14:
        return QPalette::Light;
    case 0x15:
        return QPalette::Shadow;
    case 0x16:
        return QPalette::Midlight;
    case 0x17:
        return QPalette::ToolTipText;
    case 0x18:
        return QPalette::ToolTipBase;
    // An index not listed above falls back to the window background.
    default:
        return QPalette::Window;
    }
}

} // namespace

QColor toQColor(Colour colour, const QPalette& palette) {
    // The top bit marks a system colour, read from the Active group whatever the widget's state.
    if (colour & 0x80000000u)
        return palette.color(QPalette::Active, systemRole(colour));
    // Red is the low byte: 0x000080FF gives red 255, green 128, blue 0.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

} // namespace forms
