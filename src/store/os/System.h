// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every system call the store makes on files goes through one table, so that a
// test can make any of them answer as a misbehaving share would (EIO on a
// collision, ESTALE, EBUSY at a removal, a write that stalls) without a share.
// The program never changes the table.

#include <QString>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>

namespace store::os {

struct Calls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* data, size_t size);
    ssize_t (*pread)(int fd, void* data, size_t size, off_t offset);
    ssize_t (*pwrite)(int fd, const void* data, size_t size, off_t offset);
    int (*ftruncate)(int fd, off_t size);
    int (*fsync)(int fd);
    int (*fstat)(int fd, struct stat* status);
    int (*stat)(const char* path, struct stat* status);
    int (*lstat)(const char* path, struct stat* status);
    int (*fstatfs)(int fd, struct statfs* status);
    int (*statfs)(const char* path, struct statfs* status);
    int (*fcntl)(int fd, int command, int argument);
    int (*access)(const char* path, int mode);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*mkdir)(const char* path, mode_t mode);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    ssize_t (*fgetxattr)(int fd, const char* name, void* value, size_t size);
    int (*fsetxattr)(int fd, const char* name, const void* value, size_t size, int flags);
    int (*fremovexattr)(int fd, const char* name);
    ssize_t (*getxattr)(const char* path, const char* name, void* value, size_t size);
    DIR* (*opendir)(const char* path);
    dirent* (*readdir)(DIR* dir);
    int (*closedir)(DIR* dir);
};

// The table in use.
Calls& calls();
// The system's own calls.
const Calls& systemCalls();

// The calls through the table, named as the system names them: os::open(...).
inline int open(const char* path, int flags, mode_t mode = 0) {
    return calls().open(path, flags, mode);
}
inline int close(int fd) {
    return calls().close(fd);
}
inline ssize_t read(int fd, void* data, size_t size) {
    return calls().read(fd, data, size);
}
inline ssize_t pread(int fd, void* data, size_t size, off_t offset) {
    return calls().pread(fd, data, size, offset);
}
inline ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    return calls().pwrite(fd, data, size, offset);
}
inline int ftruncate(int fd, off_t size) {
    return calls().ftruncate(fd, size);
}
inline int fsync(int fd) {
    return calls().fsync(fd);
}
inline int fstat(int fd, struct stat* status) {
    return calls().fstat(fd, status);
}
inline int stat(const char* path, struct stat* status) {
    return calls().stat(path, status);
}
inline int lstat(const char* path, struct stat* status) {
    return calls().lstat(path, status);
}
inline int fstatfs(int fd, struct statfs* status) {
    return calls().fstatfs(fd, status);
}
inline int statfs(const char* path, struct statfs* status) {
    return calls().statfs(path, status);
}
inline int fcntl(int fd, int command, int argument = 0) {
    return calls().fcntl(fd, command, argument);
}
inline int access(const char* path, int mode) {
    return calls().access(path, mode);
}
inline int rename(const char* from, const char* to) {
    return calls().rename(from, to);
}
inline int unlink(const char* path) {
    return calls().unlink(path);
}
inline int mkdir(const char* path, mode_t mode) {
    return calls().mkdir(path, mode);
}
inline int fchmod(int fd, mode_t mode) {
    return calls().fchmod(fd, mode);
}
inline int fchown(int fd, uid_t owner, gid_t group) {
    return calls().fchown(fd, owner, group);
}
inline ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) {
    return calls().fgetxattr(fd, name, value, size);
}
inline int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    return calls().fsetxattr(fd, name, value, size, flags);
}
inline int fremovexattr(int fd, const char* name) {
    return calls().fremovexattr(fd, name);
}
inline ssize_t getxattr(const char* path, const char* name, void* value, size_t size) {
    return calls().getxattr(path, name, value, size);
}
inline DIR* opendir(const char* path) {
    return calls().opendir(path);
}
inline dirent* readdir(DIR* dir) {
    return calls().readdir(dir);
}
inline int closedir(DIR* dir) {
    return calls().closedir(dir);
}

// Whether the file system holding `fd` is one a server keeps (SMB, NFS, FUSE
// such as sshfs and smbnetfs): there the server decides permissions, and a
// refused ACL or mode is its answer rather than a fault of ours.
bool onNetworkFileSystem(int fd);
// The file system type of `path` (statfs's f_type), or 0 when it cannot be told.
long fileSystemType(const char* path);

// Syncs the folder that holds `path`, so that a rename into it survives a
// crash; quietly nothing where the file system cannot sync folders.
bool syncFolderOf(const char* path);

// A user's and a group's names, read with the reentrant calls since saves run
// on worker threads; the number where the system knows no name.
QString userNameOf(uid_t uid);
QString groupNameOf(gid_t gid);

} // namespace store::os
