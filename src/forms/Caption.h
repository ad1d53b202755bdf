// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers that live in captions: the games keep counters and clocks in label
// texts and read them back at every step, the same way the ranking store reads
// scores from cells.

#include "store/Numbers.h"

namespace forms {

using store::int16Of;
using store::str;
using store::toInt16;
using store::val;

} // namespace forms
