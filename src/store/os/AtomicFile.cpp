// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/AtomicFile.h"
#include "os/System.h"

#include "os/Acl.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/random.h>
#include <unistd.h>

#include <vector>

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
    case AtomicFile::Step::KeepAcl:
        return "fsetxattr";
    case AtomicFile::Step::Close:
        return "close";
    case AtomicFile::Step::Rename:
        return "rename";
    case AtomicFile::Step::Produce:
        return "produce";
    case AtomicFile::Step::None:
        break;
    }
    return "";
}

constexpr int kRandomChars = 6;
// A temporary name carries its writer's tag before the random characters, so that a writer
// holding the lock can tell its own files from those of writers that no longer hold it.
constexpr int kTagChars = 12;
constexpr char kNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

QByteArray randomChars(int count) {
    QByteArray chars;
    unsigned char random[32];
    if (count > int(sizeof random) || ::getrandom(random, size_t(count), 0) != count)
        return {};
    for (int i = 0; i < count; ++i)
        chars += kNameChars[random[i] % (sizeof kNameChars - 1)];
    return chars;
}

QByteArray folderOf(const QString& target) {
    return QFile::encodeName(QFileInfo(target).absolutePath());
}

long nameMax(const QByteArray& folder) {
    const long max = ::pathconf(folder.constData(), _PC_NAME_MAX);
    return max > 0 ? max : NAME_MAX;
}

// Creates a new file "<prefix>XXXXXX" with `mode` (less the umask or as the folder's default
// ACL says, like any open()); the name goes to `path`. -1 with errno on failure.
int createUnique(const QByteArray& prefix, mode_t mode, QByteArray* path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray random = randomChars(kRandomChars);
        if (random.isEmpty())
            return -1;
        const QByteArray name = prefix + random;
        const int fd = os::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *path = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// The process's umask. Saves run on a worker thread while the interface goes on, so it is read
// from /proc rather than by setting it for a moment, which would give any file another thread
// creates meanwhile the wrong permissions. Only a kernel without the Umask line (before 4.7)
// falls back to setting it.
mode_t processUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line; !(line = status.readLine()).isEmpty();) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask & 0777);
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

mode_t umaskedMode() {
    return 0666 & ~processUmask();
}

// Whether the folder's own group may write in it and the file belongs to that group. With an
// ACL, the group bits of the mode are the ACL's mask, so the group's entry says it instead.
bool folderSharedByGroup(const QByteArray& folder, gid_t fileGroup) {
    struct stat st {};
    if (os::stat(folder.constData(), &st) != 0 || !(st.st_mode & S_IWGRP) || st.st_gid != fileGroup)
        return false;
    const int fd = os::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    int error = 0;
    const std::optional<acl::List> list = acl::access(fd, &error);
    os::close(fd);
    if (!list)
        return true;
    for (const acl::Entry& e : *list)
        if (e.tag == acl::GroupObj)
            return e.perm & 2;
    return true;
}

// Gives a file just created with 0666 the permissions a new workbook gets: what the umask or
// the folder's default ACL made of it, plus read and write for the group where the folder is
// shared through it. Sets errno on failure.
bool shareNew(int fd, const QByteArray& folder) {
    struct stat st {};
    if (os::fstat(fd, &st) != 0)
        return false;
    int error = 0;
    std::optional<acl::List> list = acl::access(fd, &error);
    if (error) {
        errno = error;
        return false;
    }
    if (!list) {
        const mode_t mode = newFileMode(QFile::decodeName(folder), st.st_gid);
        return (st.st_mode & 07777) == mode || os::fchmod(fd, mode) == 0;
    }
    if (!folderSharedByGroup(folder, st.st_gid))
        return true;
    bool changed = false;
    for (acl::Entry& e : *list)
        if ((e.tag == acl::GroupObj || e.tag == acl::Mask) && (e.perm & 6) != 6) {
            e.perm |= 6;
            changed = true;
        }
    return !changed || acl::setAccess(fd, *list);
}

std::vector<gid_t> myGroups() {
    std::vector<gid_t> groups(size_t(std::max(0, ::getgroups(0, nullptr))));
    const int n = ::getgroups(int(groups.size()), groups.data());
    groups.resize(size_t(std::max(0, n)));
    groups.push_back(::getegid());
    return groups;
}

} // namespace

mode_t newFileMode(const QString& folder, gid_t fileGroup) {
    return umaskedMode() |
           (folderSharedByGroup(QFile::encodeName(folder), fileGroup) ? S_IRGRP | S_IWGRP : 0);
}

bool shareLikeANewFile(const QString& file) {
    const int fd = os::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool shared = shareNew(fd, folderOf(file));
    os::close(fd);
    return shared;
}

AtomicFile::AtomicFile(QString target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() {
    discard();
}

bool AtomicFile::fail(Step step) {
    step_ = step;
    errno_ = errno;
    discard();
    return false;
}

QByteArray AtomicFile::tempPrefix(const QString& target) {
    const QByteArray folder = folderOf(target);
    const QByteArray name = QFile::encodeName(QFileInfo(target).fileName());
    // ".<name>.XXXXXX" beside the target: hidden, and on the same file system for the rename.
    const long room = nameMax(folder) - 2 - kTagChars - kRandomChars;
    QByteArray kept = name;
    if (name.size() > room) {
        // Too long beside a long name: the start of the name, then a hash of all of it so that
        // two long names with the same start do not share leftovers.
        const QByteArray hash =
            QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(8);
        qsizetype cut = std::max<qsizetype>(0, room - 1 - hash.size());
        while (cut > 0 && (uchar(name[cut]) & 0xC0) == 0x80) // not inside a UTF-8 character
            --cut;
        kept = name.left(cut) + '~' + hash;
    }
    return folder + "/." + kept + '.';
}

bool AtomicFile::write(const QByteArray& bytes, const std::optional<struct stat>& keep) {
    return write([&](Positioned& out) { return out.writeAt(0, bytes.constData(), bytes.size()); },
                 keep);
}

bool AtomicFile::Positioned::writeAt(qint64 offset, const char* data, qint64 size) {
    if (errno_)
        return false;
    for (qint64 done = 0; done < size;) {
        const ssize_t n = os::pwrite(fd_, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            errno_ = n == 0 ? ENOSPC : errno;
            errno = errno_;
            return false;
        }
        done += n;
    }
    return true;
}

bool AtomicFile::Positioned::truncate(qint64 size) {
    if (errno_)
        return false;
    while (os::ftruncate(fd_, off_t(size)) != 0) {
        if (errno != EINTR) {
            errno_ = errno;
            return false;
        }
    }
    return true;
}

qint64 AtomicFile::Positioned::readAt(qint64 offset, char* data, qint64 size) {
    for (;;) {
        const ssize_t n = os::pread(fd_, data, size_t(size), off_t(offset));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool AtomicFile::write(const std::function<bool(Positioned&)>& fill,
                       const std::optional<struct stat>& keep) {
    discard();
    step_ = Step::None;
    errno_ = 0;
    group_ = gid_t(-1);

    // A replacement starts private and takes the old file's permissions at the end; a new file
    // is created as any new file would be, so the umask or the folder's default ACL decide.
    if (tag_.size() != kTagChars)
        tag_ = randomChars(kTagChars);
    fd_ = createUnique(tempPrefix(target_) + tag_, keep ? 0600 : 0666, &temp_);
    if (fd_ < 0)
        return fail(Step::Create);

    Positioned out(fd_);
    if (!fill(out)) {
        errno = out.errno_;
        return fail(out.errno_ ? Step::Write : Step::Produce);
    }
    if (os::fsync(fd_) != 0)
        return fail(Step::Sync);

    if (!keepStatus(keep))
        return false;

    const int fd = fd_;
    fd_ = -1;
    if (os::close(fd) != 0)
        return fail(Step::Close);
    return true;
}

// Whether a refusal with `error` of the group, mode or ACL is the share's own rule: a server
// that keeps permissions its own way (Samba with each user's own account, sshfs) answers a
// change of them with one of these, and gives the file what it decides. Saving goes on there
// with what could be set; on a file system of this computer the refusal stops the save.
bool AtomicFile::shareDecides(int error) const {
    switch (error) {
    case EPERM:
    case EACCES:
    case ENOTSUP:
    case EIO:
        return os::onNetworkFileSystem(fd_);
    default:
        return false;
    }
}

bool AtomicFile::keepStatus(const std::optional<struct stat>& keep) {
    struct stat now {};
    if (os::fstat(fd_, &now) != 0)
        return fail(keep ? Step::KeepGroup : Step::KeepMode);
    if (!keep)
        return shareNew(fd_, folderOf(target_)) || shareDecides(errno) || fail(Step::KeepMode);
    // The group first: changing it may clear the set-group-ID bit that the mode restores.
    if (now.st_gid != keep->st_gid) {
        if (os::fchown(fd_, uid_t(-1), keep->st_gid) == 0)
            now.st_gid = keep->st_gid;
        else if (errno != EPERM && !shareDecides(errno))
            return fail(Step::KeepGroup);
    }
    return keepAccess(*keep, now);
}

// Gives the new file the old one's permissions: its mode, and its ACL if it has one. Until
// then the new file stays private (0600).
bool AtomicFile::keepAccess(const struct stat& keep, const struct stat& now) {
    const bool groupKept = now.st_gid == keep.st_gid;
    const auto groupLost = [&] {
        group_ = keep.st_gid;
        errno = EPERM;
        return fail(Step::KeepGroup);
    };
    std::optional<acl::List> list;
    if (const int old = os::open(QFile::encodeName(target_).constData(), O_RDONLY | O_CLOEXEC);
        old >= 0) {
        int error = 0;
        list = acl::access(old, &error);
        os::close(old);
        if (error && !shareDecides(error)) {
            errno = error;
            return fail(Step::KeepAcl);
        }
    }
    if (!list) {
        // Permission bits alone cannot keep the old group's access under another group; a
        // share gives the file the group it decides.
        if (!groupKept && !os::onNetworkFileSystem(fd_))
            return groupLost();
        if (os::fchmod(fd_, keep.st_mode & 07777) != 0 && !shareDecides(errno))
            return fail(Step::KeepMode);
        // A default ACL of the folder may have given the new file entries the old one lacked.
        return acl::removeAccess(fd_) || shareDecides(errno) || fail(Step::KeepAcl);
    }
    const acl::List kept =
        now.st_uid == keep.st_uid && groupKept
            ? *list
            : acl::forNewOwner(*list, keep.st_uid, keep.st_gid, now.st_uid, now.st_gid, myGroups());
    // Setting the ACL sets the permission bits from it; the special bits come from the old mode.
    if (!acl::setAccess(fd_, kept)) {
        if (!shareDecides(errno))
            return fail(Step::KeepAcl);
        // The share takes no ACL: the bits that give no one more than the ACL did, and the
        // server decides the rest.
        const mode_t narrowest = acl::narrowestMode(kept) | (keep.st_mode & 07000);
        return os::fchmod(fd_, narrowest) == 0 || shareDecides(errno) || fail(Step::KeepMode);
    }
    struct stat set {};
    if (os::fstat(fd_, &set) != 0)
        return fail(Step::KeepMode);
    const mode_t mode = (set.st_mode & 0777) | (keep.st_mode & 07000);
    return (set.st_mode & 07777) == mode || os::fchmod(fd_, mode) == 0 || fail(Step::KeepMode);
}

QString AtomicFile::groupName() const {
    if (step_ != Step::KeepGroup || group_ == gid_t(-1))
        return {};
    return os::groupNameOf(group_);
}

bool AtomicFile::commit() {
    if (temp_.isEmpty() || fd_ >= 0) {
        errno = EBADF;
        return fail(Step::Rename);
    }
    const QByteArray target = QFile::encodeName(target_);
    if (os::rename(temp_.constData(), target.constData()) != 0) {
        // Some shares (Samba through FUSE) replace a file by removing the old one first; when
        // the removal went through and the rename did not, the workbook is gone. The new copy
        // holds everything the old one did, so it takes the empty place rather than leave none.
        const int error = errno;
        struct stat st {};
        const bool gone = os::lstat(target.constData(), &st) != 0 && errno == ENOENT;
        if (!gone || os::rename(temp_.constData(), target.constData()) != 0) {
            errno = error;
            return fail(Step::Rename);
        }
    }
    temp_.clear();
    return true;
}

void AtomicFile::removeLeftovers(const QString& target, const QByteArray& ownTag) {
    const QByteArray prefix = tempPrefix(target);
    const qsizetype slash = prefix.lastIndexOf('/');
    const QByteArray folder = prefix.left(slash), start = prefix.mid(slash + 1);
    DIR* dir = os::opendir(folder.constData());
    if (!dir)
        return;
    std::vector<QByteArray> leftovers;
    while (const dirent* e = os::readdir(dir)) {
        const QByteArray name(e->d_name);
        const qsizetype rest = name.size() - start.size();
        // Untagged names are what earlier versions left.
        if (!name.startsWith(start) || (rest != kRandomChars && rest != kTagChars + kRandomChars))
            continue;
        if (rest == kTagChars + kRandomChars && name.mid(start.size(), kTagChars) == ownTag)
            continue;
        leftovers.push_back(folder + '/' + name);
    }
    os::closedir(dir);
    for (const QByteArray& path : leftovers) {
        struct stat st {};
        if (os::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
            os::unlink(path.constData());
    }
}

void AtomicFile::discard() {
    if (fd_ >= 0) {
        os::close(fd_);
        fd_ = -1;
    }
    if (!temp_.isEmpty()) {
        os::unlink(temp_.constData());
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
