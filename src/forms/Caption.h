// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers that live in captions: the games keep counters and clocks in label
// texts and read them back at every step, the same way the ranking store reads
// scores from cells.

#include "text/Numbers.h"

namespace forms {

using text::int16Of;
using text::str;
using text::toInt16;
using text::val;

} // namespace forms
