// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/Files.h"

#include "os/System.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace store::os {

namespace {

// Answers questions about paths by asking the kernel afresh on each call, with nothing remembered
// between calls. Qt paths are first encoded into the byte names that system calls take. Failures
// are passed back through out-parameters or folded into a plain answer such as an empty string or
// Kind::Nothing. An answer holds only for the moment of the call, since another process may change
// the path right after.
QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// Takes the errno as an argument, so it is captured before a caller's descriptor is closed on
// return, which could overwrite it.
bool failWith(SystemError* error, const char* call, int number) {
    *error = {call, number};
    return false;
}

} // namespace

QString SystemError::text() const {
    if (!failed())
        return {};
    return QString::fromLatin1(call) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(error));
}

bool readFile(const QString& path, qint64 limit, bool* missing, const ReadPiece& take,
              SystemError* error) {
    *missing = false;
    const QByteArray name = encoded(path);
    const int fd = os::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int number = errno;
        struct stat st {};
        // A symbolic link to nothing also gives ENOENT, but lstat finds the link itself, so that
        // case is reported as a failed open and not as a missing file.
        if (number == ENOENT && os::lstat(name.constData(), &st) != 0) {
            *missing = true;
            return true;
        }
        return failWith(error, "open", number);
    }
    // Closed on every way out, before anything else may replace the file: a FUSE share that
    // still counts it open would move it aside under a hidden name instead.
    struct Closer {
        int fd;
        ~Closer() { os::close(fd); }
    } closer{fd};
    struct stat st {};
    if (os::fstat(fd, &st) != 0)
        return failWith(error, "fstat", errno);
    if (!S_ISREG(st.st_mode))
        return failWith(error, "fstat", ENXIO);
    // O_NONBLOCK was only for the open; it is cleared so that reads wait for data instead of
    // failing with EAGAIN.
    const int flags = os::fcntl(fd, F_GETFL);
    if (flags < 0 || os::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return failWith(error, "fcntl", errno);
    std::vector<char> buffer(256 * 1024);
    qint64 have = 0;
    for (;;) {
        const ssize_t n = os::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failWith(error, "read", errno);
        if (n == 0)
            return true;
        have += n;
        // Checked before the piece is handed over: with a limit of 300000, a first read of 262144
        // bytes reaches `take`, and a second of 50000 fails without reaching it. On failure the
        // caller may therefore already hold part of the file.
        if (have > limit)
            return failWith(error, "read", EFBIG);
        // The buffer is reused by the next read, so `take` must copy what it wants to keep.
        take(buffer.data(), qsizetype(n));
    }
}

Resolved resolve(const QString& path) {
    const QFileInfo info(path);
    if (info.exists())
        return {info.canonicalFilePath()};
    if (info.isSymLink())
        return {info.absoluteFilePath(), true};
    // Empty when the folder does not exist either; the absolute path then stands unresolved.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return {folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName())};
}

Kind kindAt(const QString& path) {
    struct stat st {};
    // Any lstat failure counts as Nothing, not just a missing path.
    if (os::lstat(encoded(path).constData(), &st) != 0)
        return Kind::Nothing;
    if (S_ISREG(st.st_mode))
        return Kind::File;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    if (S_ISLNK(st.st_mode))
        return Kind::Link;
    return Kind::Other;
}

bool statusOf(const QString& path, struct stat* status, int* error) {
    if (os::stat(encoded(path).constData(), status) == 0)
        return true;
    *error = errno;
    return false;
}

bool mayWrite(const QString& path, int* error) {
    if (os::access(encoded(path).constData(), W_OK) == 0)
        return true;
    *error = errno;
    return false;
}

QString stickyFolderOwner(const QString& file) {
    struct stat folder {
    }, st{};
    if (os::stat(encoded(QFileInfo(file).absolutePath()).constData(), &folder) != 0 ||
        os::stat(encoded(file).constData(), &st) != 0)
        return {};
    const uid_t me = ::geteuid();
    if (!(folder.st_mode & S_ISVTX) || st.st_uid == me || folder.st_uid == me)
        return {};
    return userNameOf(st.st_uid);
}

bool makeFolders(const QString& folder) {
    return QDir().mkpath(folder);
}

bool isFolder(const QString& path) {
    struct stat st {};
    return os::stat(encoded(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString groupKeepingOut(const QString& folder) {
    struct stat st {};
    // Mode 0775 passes this test, while 0777 does not, because there the group is not what
    // decides.
    if (os::stat(encoded(folder).constData(), &st) != 0 || st.st_uid == ::geteuid() ||
        !(st.st_mode & S_IWGRP) || (st.st_mode & S_IWOTH))
        return {};
    // Checked separately because getgroups may leave out the effective group.
    if (st.st_gid == ::getegid())
        return {};
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(size_t(std::max(count, 0)));
    if (count > 0 && ::getgroups(count, groups.data()) == count &&
        std::find(groups.begin(), groups.end(), st.st_gid) != groups.end())
        return {};
    return groupNameOf(st.st_gid);
}

} // namespace store::os
