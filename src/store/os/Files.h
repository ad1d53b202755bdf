// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading files and asking the file system about them for the workbook's transaction. Failures
// come back as the system call and its errno; what they mean to the player is the book's
// business.

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <functional>

namespace store::os {

// A system call that failed: its name and errno, or nothing.
struct SystemError {
    const char* call = nullptr;
    int error = 0;

    bool failed() const { return call != nullptr; }
    QString text() const; // "open: Permission denied"
};

using ReadPiece = std::function<void(const char* data, qsizetype size)>;

// Reads the file to its end, whatever size the file system reports, handing it to `take`
// piece by piece. A missing file is not an error: `missing` says so. Opening never blocks:
// something swapped in for the file (a pipe) is refused instead of waited for. False, with
// `error` set, if reading fails: something other than a regular file is "fstat" with ENXIO,
// a file larger than `limit` bytes "read" with EFBIG.
bool readFile(const QString& path, qint64 limit, bool* missing, const ReadPiece& take,
              SystemError* error);

// Every path to one file (through symbolic links or "..") leads to the same real file. A
// missing file resolves within its real folder; a symbolic link to nothing stays itself.
struct Resolved {
    QString file;
    bool danglingLink = false;
};
Resolved resolve(const QString& path);

// What stands at a path without following a last symbolic link.
enum class Kind { Nothing, File, Folder, Link, Other };
Kind kindAt(const QString& path);

// The status of `path`, following links; false with errno in `error`.
bool statusOf(const QString& path, struct stat* status, int* error);

// Whether this user may write `path` (access W_OK); false with errno in `error`.
bool mayWrite(const QString& path, int* error);

// In a folder with the sticky bit (like /tmp) only the owner of a file, or of the folder, may
// replace it, however writable both are. The owner's name, or empty when that is not what
// stands in the way.
QString stickyFolderOwner(const QString& file);

// Makes `folder` and the folders above it where they are missing.
bool makeFolders(const QString& folder);

// Whether `path` is a folder (following links).
bool isFolder(const QString& path);

// The group that alone may write in `folder`, when this user is not in it; empty otherwise.
QString groupKeepingOut(const QString& folder);

} // namespace store::os
