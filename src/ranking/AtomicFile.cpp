/*
 * Replaces a file in one step: write() puts the new content into a temporary file beside the
 * target, syncs it, sets its group and mode and closes it, and commit() renames it over the
 * target. Until that rename the target keeps its old content. The two share fd_ and temp_: after a
 * successful write() the descriptor is -1 and temp_ names the finished file, the state commit()
 * demands. A failing step goes through fail(), which records it for errorText() and drops the
 * temporary file.
 */
#include "ranking/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ranking {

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

mode_t newFileMode() {
    // The process's umask can only be read by setting it; everything runs on one thread.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A umask of 022 gives 0644. mkstemp() creates its file for the owner alone, so new files need
    // this mode set explicitly.
    return 0666 & ~mask;
}

} // namespace

AtomicFile::AtomicFile(QString target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() {
    discard();
}

bool AtomicFile::fail(Step step) {
    step_ = step;
    // Saved before discard(), whose close and unlink may overwrite errno.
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
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0)
        return fail(Step::Create);
    // mkstemp() has replaced the X's in the buffer with the real name.
    temp_ = pattern;

    // One call may take only part: if 4096 of 10000 bytes are accepted, the next starts at 4096
    // with 5904 left.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return fail(Step::Write);
        }
        done += n;
    }
    // The content must reach the disk before the rename makes it the target.
    if (::fsync(fd_) != 0)
        return fail(Step::Sync);

    if (keep) {
        // The group first: changing it may clear the set-group-ID bit that the mode restores.
        struct stat now {};
        if (::fstat(fd_, &now) != 0)
            return fail(Step::KeepGroup);
        if (now.st_gid != keep->st_gid && ::fchown(fd_, uid_t(-1), keep->st_gid) != 0)
            return fail(Step::KeepGroup);
        if (::fchmod(fd_, keep->st_mode & 07777) != 0)
            return fail(Step::KeepMode);
    } else if (::fchmod(fd_, newFileMode()) != 0) {
        return fail(Step::KeepMode);
    }

    const int fd = fd_;
    // Cleared before closing, so that a failed close does not lead discard() to close the same
    // descriptor again.
    fd_ = -1;
    if (::close(fd) != 0)
        return fail(Step::Close);
    return true;
}

bool AtomicFile::commit() {
    if (temp_.isEmpty() || fd_ >= 0) {
        errno = EBADF;
        return fail(Step::Rename);
    }
    if (::rename(temp_.constData(), QFile::encodeName(target_).constData()) != 0)
        return fail(Step::Rename);
    temp_.clear();
    return true;
}

// A target "a.txt" matches names of 13 characters starting with ".a.txt.". Must not run between
// write() and commit() for the same target, as it would delete the pending file.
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

} // namespace ranking
