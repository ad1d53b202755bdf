// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/System.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

namespace store::os {

namespace {

// The file system magic numbers of statfs(2) for file systems a server keeps.
constexpr long kNetworkFileSystems[] = {
    0x65735546,       // FUSE: sshfs, smbnetfs
    0x517B,           // SMB
    long(0xFF534D42), // CIFS
    long(0xFE534D42), // SMB2
    0x6969,           // NFS
    0x01021997,       // 9P
    0x5346414F,       // AFS
    0x73757245,       // Coda
    0x00C36400,       // Ceph
    0x47504653,       // GPFS
    0x0BD00BD0,       // Lustre
};

Calls makeSystemCalls() {
    Calls c{};
    c.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    c.close = ::close;
    c.read = ::read;
    c.pread = ::pread;
    c.pwrite = ::pwrite;
    c.ftruncate = ::ftruncate;
    c.fsync = ::fsync;
    c.fstat = ::fstat;
    c.stat = ::stat;
    c.lstat = ::lstat;
    c.fstatfs = ::fstatfs;
    c.statfs = ::statfs;
    c.fcntl = [](int fd, int command, int argument) { return ::fcntl(fd, command, argument); };
    c.access = ::access;
    c.rename = ::rename;
    c.unlink = ::unlink;
    c.mkdir = ::mkdir;
    c.fchmod = ::fchmod;
    c.fchown = ::fchown;
    c.fgetxattr = ::fgetxattr;
    c.fsetxattr = ::fsetxattr;
    c.fremovexattr = ::fremovexattr;
    c.getxattr = ::getxattr;
    c.opendir = ::opendir;
    c.readdir = ::readdir;
    c.closedir = ::closedir;
    return c;
}

bool isNetworkType(long type) {
    for (const long t : kNetworkFileSystems)
        if (type == t)
            return true;
    return false;
}

} // namespace

const Calls& systemCalls() {
    static const Calls system = makeSystemCalls();
    return system;
}

Calls& calls() {
    static Calls inUse = systemCalls();
    return inUse;
}

bool onNetworkFileSystem(int fd) {
    struct statfs st {};
    return calls().fstatfs(fd, &st) == 0 && isNetworkType(long(st.f_type));
}

long fileSystemType(const char* path) {
    struct statfs st {};
    return calls().statfs(path, &st) == 0 ? long(st.f_type) : 0;
}

bool syncFolderOf(const char* path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    const int fd = calls().open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Some file systems (and most shares) cannot sync a folder: the rename is
    // then as durable as the server makes it.
    const bool synced =
        calls().fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
    calls().close(fd);
    return synced;
}

namespace {

// An account's name through a reentrant lookup (getpwuid_r, getgrgid_r), growing the buffer
// as long as the system asks for more; the number where it knows no name.
template <typename Entry, typename Id>
QString nameOf(Id id, int (*lookup)(Id, Entry*, char*, size_t, Entry**), char* Entry::*name) {
    std::vector<char> buffer(1024);
    Entry entry{}, *found = nullptr;
    while (lookup(id, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found ? QString::fromLocal8Bit(found->*name) : QString::number(id);
}

} // namespace

QString userNameOf(uid_t uid) {
    return nameOf<passwd>(uid, ::getpwuid_r, &passwd::pw_name);
}

QString groupNameOf(gid_t gid) {
    return nameOf<group>(gid, ::getgrgid_r, &group::gr_name);
}

} // namespace store::os
