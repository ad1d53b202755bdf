// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <functional>
#include <optional>

namespace store {

// Replaces a file all at once: the new contents go to a temporary file in the same folder,
// which is written out completely, synced to disk and given the old file's group and
// permission bits before it is renamed over the old file. Until commit() the old file is
// untouched; a failure at any step, or destruction without commit(), removes the temporary
// file and leaves the folder as it was.
//
// Access control lists go along: a replacement carries the old file's ACL, and a new file
// keeps what the folder's default ACL gave it. When the saving user cannot give the new file
// the old one's group (they may write it through an ACL without being in that group), the
// ACL is rewritten for the new owner and group so that every user and group keeps exactly
// the access they had; without an ACL that cannot be expressed and the save fails.
//
// Temporary names stay within the file system's name limit however long the target's name is.
//
// Every step is a checked system call, so a full disk or a file-size limit (with SIGXFSZ
// ignored, as the program does at start-up) shows up as a failure here rather than as a short
// file after the rename.
class AtomicFile {
  public:
    enum class Step {
        None,
        Create,
        Produce, // the contents could not be made (the caller knows why)
        Write,
        Sync,
        KeepGroup,
        KeepMode,
        KeepAcl,
        Close,
        Rename
    };

    // Positioned writes and reads on the temporary file, for contents written out of order.
    class Positioned {
      public:
        bool writeAt(qint64 offset, const char* data, qint64 size);
        qint64 readAt(qint64 offset, char* data, qint64 size);
        bool truncate(qint64 size);

      private:
        friend class AtomicFile;
        explicit Positioned(int fd) : fd_(fd) {}
        int fd_;
        int errno_ = 0; // of the first failed write
    };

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
    // The same with contents that `fill` writes; it returns false if it cannot make them
    // (failedStep() is Produce then, unless one of its writes failed: Write).
    bool write(const std::function<bool(Positioned&)>& fill,
               const std::optional<struct stat>& keep);
    // Renames the written temporary file over the target.
    bool commit();
    // Removes the temporary file, if any.
    void discard();

    // The writer's tag that the temporary file's name carries (twelve letters or digits; a
    // random one unless set before write()).
    void setTag(const QByteArray& tag) { tag_ = tag; }

    // Removes the temporary files beside `target` that do not carry `ownTag`: those of
    // processes killed in the middle of a save, and those of writers whose lock was taken
    // over, which must not be renamed into place any more. Only safe while holding the lock
    // that every writer of `target` takes, with `ownTag` the holder's.
    static void removeLeftovers(const QString& target, const QByteArray& ownTag);

    // The temporary name used beside `target` without its tag and six random characters:
    // ".<name>." or, where that would be too long, ".<start of name>~<hash>.".
    static QByteArray tempPrefix(const QString& target);

    Step failedStep() const { return step_; }
    // The group the new file could not take, when failedStep() is KeepGroup ("lab").
    QString groupName() const;
    int error() const { return errno_; } // errno of the failed step
    QString errorText() const;           // "write: No space left on device"

  private:
    bool fail(Step step);
    bool keepStatus(const std::optional<struct stat>& keep);

    bool keepAccess(const struct stat& keep, const struct stat& now);
    bool shareDecides(int error) const;

    QString target_;
    gid_t group_ = gid_t(-1);
    QByteArray tag_;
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

// Gives `file`, which this process has just created with open(..., 0666), newFileMode(); where
// the folder's default ACL gave it an ACL, that stays as it is, and only group read and write
// are added where the folder is shared through its group. Returns false on failure.
bool shareLikeANewFile(const QString& file);

} // namespace store
