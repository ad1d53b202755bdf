// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace store {

// Why an operation on the workbook did not succeed, as a code that callers and tests compare.
// The store has no words for the player: the screens make the sentences
// (src/ranking/Messages.cpp).
enum class Reason {
    None,
    // The file and its contents
    Damaged,             // not a zip archive, a broken archive or malformed XML
    TooComplex,          // over one of the reader's size, count or depth limits
    FileTooLarge,        // the file itself is larger than the reader takes
    NoWorksheet,         // the active sheet is missing or not a worksheet
    Unsupported,         // an encoding or form the reader refuses
    SharedFormula,       // a ranking cell holds a formula that other cells share
    NotAFile,            // a folder or other non-file stands at the path
    DanglingLink,        // a symbolic link to nothing
    CannotOpen,          // opening for reading failed for another reason
    NoReadPermission,    // opening for reading was refused
    CannotRead,          // reading failed part way
    CannotStat,          // the file's status cannot be read
    FileReadOnly,        // the file has no write permission
    HardLinks,           // the file has more than one name
    RemovedWhileEditing, // the file went away between reading and replacing
    KeptChanging,        // another program kept replacing the file
    // The folder and the medium
    CannotCreateFolder,   // the workbook's folder cannot be made
    CannotCreateWorkbook, // a new workbook cannot be built
    DiskFull,             // ENOSPC, EDQUOT
    FileSizeLimit,        // EFBIG: the process's file-size limit
    ReadOnlyDrive,        // EROFS
    NoWritePermission,    // the folder refuses new files
    CannotKeepGroup,      // the new file cannot take the old file's group; argument: the group
    StickyFolder,         // a sticky folder keeps another user's file; argument: its owner
    CannotWrite,          // any other write failure
    AmbiguousParts,       // the archive holds names that differ only in case
    // The lock
    LockBusyHere,        // another copy of the game on this computer holds the lock
    LockBusyElsewhere,   // a copy on another computer holds it
    LockIsFolder,        // argument: the lock file's path
    LockIsLink,          // argument: the lock file's path
    LockIsOther,         // argument: the lock file's path
    LockFolderForbidden, // the folder is read-only or forbids new files
    LockFolderMissing,   // the folder is not there
    SpecialFolder,       // a system folder such as /proc that takes no files
    LockTryAgain,        // creating the lock failed, but works now
    LockCannotCreate,    // creating the lock failed for another reason
    NameTooLong,         // ENAMETOOLONG: a name or the whole path is longer than the system takes
    NotInGroup,          // only the folder's group may write in it; argument: the group
    OpenInSpreadsheet,   // a spreadsheet application has the workbook open; argument: who
    LockStarting,        // an empty lock: another copy is creating it, or died doing so
    ShareUnreachable,    // the workbook's folder is missing, or the share it stood on is gone
    LockTakenOver,       // another copy took the lock over while this save stalled
    LockNotOverwritable, // another user's lock that this user may not rewrite; argument: user
};

struct Outcome {
    enum class Kind { Ok, ReadFailed, WriteFailed, LockBusy };
    Kind kind = Kind::Ok;
    Reason reason = Reason::None;
    QString path;     // the workbook as the caller named it
    QString argument; // what the reason's sentence names: a user, a group, a path
    QString detail;   // short English technical note for logs ("xl/worksheets/sheet1.xml: ...")

    bool ok() const { return kind == Kind::Ok; }
};

// What a failed write or create means to the player where the reason is the same whatever was
// being written (a full disk, a file-size limit, a read-only drive); Reason::None for the other
// errors.
Reason mediumErrorReason(int error);

// What a failed read means, from the system call that failed ("open", "read", ...) and its
// errno: something other than a regular file is ENXIO, a file over the reader's limit EFBIG.
Reason readFailureReason(const char* call, int error);

} // namespace store
