// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <optional>

namespace store {

// Replaces a file all at once: the new contents go to a temporary file in the same folder,
// which is written out completely, synced to disk and given the old file's group and
// permission bits before it is renamed over the old file. Until commit() the old file is
// untouched; a failure at any step, or destruction without commit(), removes the temporary
// file and leaves the folder as it was.
//
// Every step is a checked system call, so a full disk or a file-size limit (with SIGXFSZ
// ignored, as the program does at start-up) shows up as a failure here rather than as a short
// file after the rename.
class AtomicFile {
  public:
    enum class Step { None, Create, Write, Sync, KeepGroup, KeepMode, Close, Rename };

    // `target` must be the real path of the file (no symbolic link in its last part), or the
    // rename would replace the link instead of the file it points to.
    explicit AtomicFile(QString target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Writes `bytes` to the temporary file and syncs it. `keep` is the old file's status,
    // whose group and permission bits the new file takes; without it the new file gets the
    // folder's group rules and newFileMode().
    bool write(const QByteArray& bytes, const std::optional<struct stat>& keep);
    // Renames the written temporary file over the target.
    bool commit();
    // Removes the temporary file, if any.
    void discard();

    // Removes temporary files that a process killed in the middle of a save left beside
    // `target`. Only safe while holding the lock that every writer of `target` takes.
    static void removeLeftovers(const QString& target);

    Step failedStep() const { return step_; }
    int error() const { return errno_; } // errno of the failed step
    QString errorText() const;           // "write: No space left on device"

  private:
    bool fail(Step step);
    bool keepStatus(const std::optional<struct stat>& keep);

    QString target_;
    QByteArray temp_; // path of the temporary file, empty when there is none
    int fd_ = -1;
    Step step_ = Step::None;
    int errno_ = 0;
};

// Permission bits for a file just created in `folder` whose group is `fileGroup`: 0666 less the
// umask, plus read and write for the group when the folder is shared through that group (the
// group may write in it and the new file belongs to it, as in a lab's set-group-ID folder), so
// that every member can replace and lock the file whoever created it.
mode_t newFileMode(const QString& folder, gid_t fileGroup);

// Gives `file`, which this process has just created, newFileMode(); returns false on failure.
bool shareLikeANewFile(const QString& file);

} // namespace store
