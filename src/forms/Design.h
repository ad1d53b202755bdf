// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Screen designs as data: every screen is a table of controls with their
// design values, in twips, exactly as the screen was laid out. Opening a
// screen builds its window from this table.

#include "forms/Colour.h"

#include <optional>
#include <vector>

namespace forms {

constexpr int kTwipsPerPixel = 15;
constexpr int toPixels(double twips) {
    return int(twips / kTwipsPerPixel + (twips < 0 ? -0.5 : 0.5));
}

enum class Kind { Label, Button, Picture, OptionButton, TextBox, ProgressBar, Line, Timer };
enum class Align { Left, Right, Center };

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

// A font as the designs name it; family nullptr means "inherit".
struct FontSpec {
    const char* family = nullptr;
    double points = 0;
    bool bold = false;
};

struct ControlDesign {
    const char* name;
    Kind kind;
    int index = -1; // position in a control array, -1 for a single control
    const char* caption = "";
    Rect rect{}; // for a line: x1, y1, x2, y2
    FontSpec font{};
    std::optional<Colour> fore{};
    std::optional<Colour> back{};
    Align align = Align::Left;
    bool border = false;           // single-line border of a label
    bool transparent = false;      // a label that lets the screen show through
    bool graphical = false;        // a button that shows its back colour and picture
    const char* picture = nullptr; // resource name, e.g. "main_Command1.svg"
    const char* pictureName = "";  // what the picture shows, read out by screen readers
    bool stretch = false;          // picture fills its frame instead of natural size
    bool enabled = true;           // for a timer: running
    bool visible = true;
    int interval = 0; // timer interval in milliseconds
    int max = 100;    // progress bar
};

// One picture of a store: a control array out of the player's sight whose
// pictures the handlers hand on to the controls that show them, and compare
// by identity. Hidden too, so that screen readers do not announce it.
inline ControlDesign storedPicture(const char* array, int index, Rect rect, const char* picture,
                                   const char* shows, bool stretch = true) {
    return {.name = array,
            .kind = Kind::Picture,
            .index = index,
            .rect = rect,
            .picture = picture,
            .pictureName = shows,
            .stretch = stretch,
            .visible = false};
}

struct ScreenDesign {
    const char* name;
    const char* caption;
    int width, height;              // inner size in twips
    std::optional<Rect> position{}; // fixed place of the inner area (left, top), twips
    std::optional<Colour> back{};
    std::optional<Colour> fore{};
    FontSpec font{};
    const char* picture = nullptr; // drawn unscaled from the top-left corner
    std::vector<ControlDesign> controls{};
};

} // namespace forms
