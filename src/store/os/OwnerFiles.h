// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace store {

// A spreadsheet application that has the workbook open, as its owner file beside the workbook
// tells: LibreOffice writes ".~lock.<name>#" (naming the user and the computer), Excel
// "~$<name>". Saving from such an application would overwrite whatever the game wrote
// meanwhile, so the game does not replace the workbook while one stands there.
struct SpreadsheetOwner {
    bool open = false;
    QString user; // empty when the owner file does not say
    QString host;
    QString ownerFile;

    // "user（host）", "user" or empty, for the player's message.
    QString who() const;
};

SpreadsheetOwner spreadsheetOwnerOf(const QString& workbook);

// The user and host fields of a LibreOffice owner file's first entry:
// "<name>,<system user>,<host>,<time>,<profile>;" with '\' escaping ',', ';' and itself.
SpreadsheetOwner parseLibreOfficeOwner(const QByteArray& contents);

} // namespace store
