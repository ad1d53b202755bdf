// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/Outcome.h"

#include <cerrno>

namespace store {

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

} // namespace store
