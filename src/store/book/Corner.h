// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace store {

// The three game corners that keep a top-three ranking in the workbook.
enum class Corner { Mole, Renda, Slot };

inline constexpr Corner kAllCorners[] = {Corner::Mole, Corner::Renda, Corner::Slot};

// 1-based worksheet columns of one corner's name, score and comment.
struct Columns {
    int name, score, comment;
};

constexpr Columns columnsOf(Corner c) {
    switch (c) {
    case Corner::Mole:
        return {2, 3, 4};
    case Corner::Renda:
        return {7, 8, 9};
    case Corner::Slot:
        return {12, 13, 14};
    }
    return {2, 3, 4};
}

// Places one to three are the rows kFirstRow .. kFirstRow + kPlaces - 1.
constexpr int kFirstRow = 2;
constexpr int kPlaces = 3;

// Stable ASCII name of a corner ("mole", "renda", "slot"), used in printed tables.
constexpr const char* cornerKey(Corner c) {
    switch (c) {
    case Corner::Mole:
        return "mole";
    case Corner::Renda:
        return "renda";
    case Corner::Slot:
        return "slot";
    }
    return "mole";
}

} // namespace store
