// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace store {

namespace {

const char* stepName(AtomicFile::Step step) {
    switch (step) {
    case AtomicFile::Step::Create:
        return "create";
    case AtomicFile::Step::Write:
        return "write";
    case AtomicFile::Step::Sync:
        return "fsync";
    case AtomicFile::Step::KeepGroup:
        return "fchown";
    case AtomicFile::Step::KeepMode:
        return "fchmod";
    case AtomicFile::Step::Close:
        return "close";
    case AtomicFile::Step::Rename:
        return "rename";
    case AtomicFile::Step::None:
        break;
    }
    return "";
}

// ".<name>.XXXXXX" beside the target: hidden, and on the same file system for the rename.
QString tempPattern(const QString& target) {
    const QFileInfo info(target);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".XXXXXX"));
}

mode_t umaskedMode() {
    // The process's umask can only be read by setting it; everything runs on one thread.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

// A folder that cannot be examined counts as not shared. With umask 022 the result is 0644, or
// 0664 in a folder shared through the file's group.
mode_t newFileMode(const QString& folder, gid_t fileGroup) {
    struct stat st {};
    const bool sharedByGroup = ::stat(QFile::encodeName(folder).constData(), &st) == 0 &&
                               (st.st_mode & S_IWGRP) && st.st_gid == fileGroup;
    return umaskedMode() | (sharedByGroup ? S_IRGRP | S_IWGRP : 0);
}

bool shareLikeANewFile(const QString& file) {
    const QByteArray name = QFile::encodeName(file);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return false;
    const mode_t mode = newFileMode(QFileInfo(file).absolutePath(), st.st_gid);
    return (st.st_mode & 07777) == mode || ::chmod(name.constData(), mode) == 0;
}

AtomicFile::AtomicFile(QString target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() {
    discard();
}

bool AtomicFile::fail(Step step) {
    step_ = step;
    // Saved before discard(), whose close() and unlink() may overwrite errno.
    errno_ = errno;
    discard();
    return false;
}

bool AtomicFile::write(const QByteArray& bytes, const std::optional<struct stat>& keep) {
    discard();
    step_ = Step::None;
    errno_ = 0;

    // Hidden beside the target, so that the rename stays within one file system.
    QByteArray pattern = QFile::encodeName(tempPattern(target_));
    // mkstemp() fills in the X's within `pattern` and opens the file. temp_ is set only after
    // success, so a failed creation leaves discard() nothing to unlink.
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0)
        return fail(Step::Create);
    temp_ = pattern;

    // write() may take less than it was offered: if 4096 of 10000 bytes go through, the next round
    // offers the remaining 5904.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so without this fail() would record a stale one.
            if (n == 0)
                errno = ENOSPC;
            return fail(Step::Write);
        }
        done += n;
    }
    // The contents must be on disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (::fsync(fd_) != 0)
        return fail(Step::Sync);

    if (!keepStatus(keep))
        return false;

    const int fd = fd_;
    // Given up before close(), so that discard(), called by fail(), does not close the same number
    // twice.
    fd_ = -1;
    if (::close(fd) != 0)
        return fail(Step::Close);
    return true;
}

bool AtomicFile::keepStatus(const std::optional<struct stat>& keep) {
    struct stat now {};
    if (::fstat(fd_, &now) != 0)
        return fail(keep ? Step::KeepGroup : Step::KeepMode);
    // mkstemp() creates the file readable and writable by its owner alone, so a new file needs its
    // mode set as well.
    if (!keep)
        return ::fchmod(fd_, newFileMode(QFileInfo(target_).absolutePath(), now.st_gid)) == 0 ||
               fail(Step::KeepMode);
    // The group first: changing it may clear the set-group-ID bit that the mode restores.
    if (now.st_gid != keep->st_gid && ::fchown(fd_, uid_t(-1), keep->st_gid) != 0)
        return fail(Step::KeepGroup);
    // The mask drops the file type from st_mode: 0100664 becomes 0664.
    if (::fchmod(fd_, keep->st_mode & 07777) != 0)
        return fail(Step::KeepMode);
    return true;
}

bool AtomicFile::commit() {
    // Needs a completed write(): a temporary name and a closed descriptor. No system call has
    // failed here, so errno is set by hand for fail() to record.
    if (temp_.isEmpty() || fd_ >= 0) {
        errno = EBADF;
        return fail(Step::Rename);
    }
    if (::rename(temp_.constData(), QFile::encodeName(target_).constData()) != 0)
        return fail(Step::Rename);
    // The temporary name is gone after the rename; clearing it leaves the destructor nothing to
    // unlink.
    temp_.clear();
    return true;
}

// A leftover is the prefix plus exactly the six characters mkstemp() filled in: for `a.txt`,
// `.a.txt.Ab12Cd` goes and `.a.txt.bak` stays.
void AtomicFile::removeLeftovers(const QString& target) {
    const QFileInfo pattern(tempPattern(target));
    const QString prefix = pattern.fileName().chopped(6); // ".<name>."
    QDir folder = pattern.dir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.size() == prefix.size() + 6 && name.startsWith(prefix))
            folder.remove(name);
}

void AtomicFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.isEmpty()) {
        ::unlink(temp_.constData());
        temp_.clear();
    }
}

QString AtomicFile::errorText() const {
    if (step_ == Step::None)
        return {};
    return QString::fromLatin1(stepName(step_)) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(errno_));
}

} // namespace store
