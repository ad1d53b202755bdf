// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/Outcome.h"

#include <cerrno>
#include <cstring>

namespace store {

// Turns errno values into Reason codes, those that mean the same for whatever was being written
// apart from those of a failed read. None sends writeReason and its like on to their own cases.
Reason mediumErrorReason(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return Reason::DiskFull;
    case EFBIG:
        return Reason::FileSizeLimit;
    case EROFS:
        return Reason::ReadOnlyDrive;
    default:
        return Reason::None;
    }
}

Reason readFailureReason(const char* call, int error) {
    const bool opening = std::strcmp(call, "open") == 0;
    // EFBIG and ENXIO count whichever call failed; EACCES from "read" ends as CannotRead.
    return error == EFBIG                     ? Reason::FileTooLarge
           : error == ENXIO                   ? Reason::NotAFile
           : opening && error == EACCES       ? Reason::NoReadPermission
           : opening && error == ENAMETOOLONG ? Reason::NameTooLong
           : opening                          ? Reason::CannotOpen
                                              : Reason::CannotRead;
}

} // namespace store
