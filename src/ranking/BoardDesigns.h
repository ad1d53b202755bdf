// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shorthand for the board designs: every board is a table of labels in the
// same few shapes, so each row of a design reads as one line.

#include "forms/Design.h"

#include <optional>

namespace ranking::boards {

using forms::Align;
using forms::Colour;
using forms::ControlDesign;
using forms::FontSpec;
using forms::Kind;
using forms::Rect;

inline ControlDesign label(const char* name, int index, const char* caption, Rect rect,
                           FontSpec font, Align align, Colour back,
                           std::optional<Colour> fore = {}) {
    return {.name = name,
            .kind = Kind::Label,
            .index = index,
            .caption = caption,
            .rect = rect,
            .font = font,
            .fore = fore,
            .back = back,
            .align = align};
}

inline ControlDesign button(const char* caption, Rect rect, FontSpec font) {
    return {
        .name = "Command1", .kind = Kind::Button, .caption = caption, .rect = rect, .font = font};
}

} // namespace ranking::boards
