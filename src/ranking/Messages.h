// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the player reads when the ranking workbook or the file of kept entries lets them down.
// The store says what happened (a reason code, the path, an argument); the words are the
// screens'. They are written for a pupil in a computer lab: the workbook is named by its file
// name, the folder is added only where the teacher needs it to act, and a problem only the
// teacher can fix asks the pupil to tell the teacher.

#include "book/Outcome.h"

#include <QString>

namespace ranking {

// For a message or retry box: what went wrong with which workbook, and why.
QString message(const store::Outcome& outcome);

// The sentence that says why, without the file; empty for Reason::None.
QString reasonText(store::Reason reason, const QString& argument = {});

// For a message box: the file of kept entries could not be read or written, and why.
QString keptFileProblem(const store::Outcome& outcome);

} // namespace ranking
