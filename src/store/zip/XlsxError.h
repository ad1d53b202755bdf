// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace store {

// Why a workbook could not be read or patched. `detail` is a short English note for logs and
// tests naming the part involved; user-facing text is made from `kind`.
struct XlsxError {
    enum class Kind {
        Damaged,        // not a zip archive, broken archive or malformed XML
        TooLarge,       // over one of the reader's size, count or depth limits
        NoWorksheet,    // the active sheet cannot be found or is not a worksheet
        Unsupported,    // readable in principle but in a form this reader refuses (encoding, DTD)
        AmbiguousParts, // two part names differ only in case: other readers may take either
        Refused,        // the edit would leave the workbook inconsistent, so nothing is written
    };
    Kind kind = Kind::Damaged;
    QString detail;
};

} // namespace store
