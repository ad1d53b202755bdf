// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/Lock.h"
#include "os/System.h"

#include "os/AtomicFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace store {

namespace {

constexpr int kMaxNameBytes = 255;
constexpr qint64 kMaxLockBytes = 4096;
const QByteArray kMagic = QByteArrayLiteral("WAKUMOKO-LOCK\n");

class SystemTime : public LockTime {
  public:
    qint64 nowMs() override {
        timespec now{};
        ::clock_gettime(CLOCK_BOOTTIME, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }
    void waitMs(int ms) override {
        timespec pause{ms / 1000, long(ms % 1000) * 1000000};
        while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
};

QByteArray firstLineOf(const char* file) {
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readLine(200).trimmed();
}

QByteArray pidNamespace() {
    char link[64] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
    return n > 0 ? QByteArray(link, int(n)) : QByteArray();
}

QString userName() {
    return os::userNameOf(::geteuid());
}

// Values from "key=value" lines; a line break or '=' inside a value is replaced on writing.
QByteArray field(const QByteArray& contents, const QByteArray& key) {
    const QByteArray prefix = key + '=';
    for (const QByteArray& line : contents.split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return {};
}

QByteArray clean(const QString& value) {
    QByteArray bytes = value.toUtf8().left(200);
    std::replace(bytes.begin(), bytes.end(), '\n', ' ');
    return bytes;
}

// Reads a small file to its end, whatever size the file system reports. False if it cannot
// be opened (errno set); a lock file is never something to block on.
bool readSmall(const QByteArray& name, QByteArray* bytes, struct stat* status) {
    bytes->clear();
    const int fd = os::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (os::fstat(fd, status) != 0 || !S_ISREG(status->st_mode)) {
        os::close(fd);
        errno = EINVAL;
        return false;
    }
    char buffer[1024];
    while (bytes->size() <= kMaxLockBytes) {
        const ssize_t n = os::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            os::close(fd);
            errno = error;
            return false;
        }
        if (n == 0)
            break;
        bytes->append(buffer, int(n));
    }
    os::close(fd);
    return true;
}

bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n =
            os::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

bool closeChecked(int fd) {
    return os::close(fd) == 0 || errno == EINTR;
}

} // namespace

LockTime& LockTime::system() {
    static SystemTime time;
    return time;
}

QString nameBeside(const QString& file, const QString& suffix) {
    const QFileInfo info(file);
    const QString name = info.fileName();
    const QByteArray whole = QFile::encodeName(name + suffix);
    if (whole.size() <= kMaxNameBytes)
        return file + suffix;
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(name), QCryptographicHash::Sha256)
            .toHex()
            .left(8);
    const QString tail = QLatin1Char('~') + QString::fromLatin1(hash) + suffix;
    const int room = kMaxNameBytes - int(QFile::encodeName(tail).size());
    QString kept;
    for (int i = 0; i < name.size();) {
        const int step = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString next = kept + name.mid(i, step);
        if (QFile::encodeName(next).size() > room)
            break;
        kept = next;
        i += step;
    }
    return info.dir().filePath(kept + tail);
}

Lock::Lock(QString path, LockTime& time)
    : path_(std::move(path)), name_(QFile::encodeName(path_)), time_(time) {
    token_ =
        QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0') +
        QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
}

Lock::~Lock() {
    // Failing here leaves a lock that no longer changes, which the others take over in time.
    [[maybe_unused]] const bool released = release();
}

QString Lock::hostName() {
    return QSysInfo::machineHostName();
}

bool Lock::holderHere() const {
    return !holderHost_.isEmpty() && holderHost_ == hostName();
}

QByteArray Lock::releasedMark() {
    return kMagic + QByteArrayLiteral("released\n");
}

QByteArray Lock::contents() const {
    // Fixed width wherever it changes, so that a heartbeat never changes the size: a share
    // that caches sizes still shows the new bytes.
    return kMagic + "token=" + token_ + "\nhost=" + clean(hostName()) +
           "\nboot=" + firstLineOf("/proc/sys/kernel/random/boot_id") +
           "\npidns=" + pidNamespace() + "\npid=" + QByteArray::number(::getpid()) +
           "\nuser=" + clean(userName()) + "\ntime=" +
           QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1().leftJustified(20) +
           "\nbeat=" + QByteArray::number(beat_).rightJustified(10, '0') + "\n";
}

bool Lock::writeContents(int fd) {
    // The heartbeat counts from before the write: a write that stalled on the network does
    // not make the lock look fresher than it is to the others.
    const qint64 started = time_.nowMs();
    if (!writeAll(fd, contents())) {
        error_ = errno;
        os::close(fd);
        return false;
    }
    if (!closeChecked(fd)) {
        error_ = errno;
        return false;
    }
    lastBeatMs_ = started;
    return true;
}

Lock::Step Lock::create() {
    const int fd =
        os::open(name_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        // Losing the race comes back as EEXIST, and from some shares as EPERM or EACCES with
        // the winner's lock already there.
        if (error == EEXIST ||
            ((error == EPERM || error == EACCES) && os::lstat(name_.constData(), &st) == 0))
            return Step::Busy;
        error_ = error;
        // The winner may have let go again before we look (sshfs then still answers EPERM),
        // and Samba through smbnetfs answers a collision with EIO. Where this process may
        // write in the folder, that is worth another try; a folder it may not write in is
        // told at once.
        const QByteArray folder = QFile::encodeName(QFileInfo(path_).absolutePath());
        if ((error == EPERM || error == EACCES || error == EIO) &&
            os::access(folder.constData(), W_OK | X_OK) == 0)
            return Step::Doubtful;
        return Step::Failed;
    }
    // Other members of a lab read it to see who holds it, and take it over when abandoned, so
    // it gets the group's permissions where the folder is shared through a group. A share
    // that keeps permissions its own way (Samba through smbnetfs answers EIO) refuses the
    // change; the lock is no less a lock there, and the server decides who may take it over.
    sharedLikeANewFile_ = shareLikeANewFile(path_);
    if (!writeContents(fd)) {
        os::unlink(name_.constData());
        return Step::Failed;
    }
    return stillMine() ? Step::Taken : Step::Retry;
}

// Takes over the lock if it still holds `expected`, the contents that made it free. Several
// copies may decide at the same moment to take over one lock: each writes its own contents in
// place and only the last writer finds them there after kSettleMs (see settle).
Lock::Step Lock::takeOver(const QByteArray& expected) {
    QByteArray now;
    struct stat st {};
    if (!readSmall(name_, &now, &st))
        return errno == ENOENT ? Step::Retry : Step::Busy;
    if (now != expected)
        return Step::Busy;
    const int fd = os::open(name_.constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return Step::Retry;
        if (errno != EACCES && errno != EPERM)
            return Step::Busy;
        // Another user's lock that this user may not rewrite stays as it is however long
        // this copy waits: that is for someone who may to sort out.
        error_ = errno;
        cannotTakeOver_ = true;
        return Step::Failed;
    }
    if (!writeContents(fd))
        return Step::Retry;
    return settle();
}

// Waits for other copies that took over at the same moment to finish writing, then checks
// that the last contents written are this copy's.
Lock::Step Lock::settle() {
    time_.waitMs(kSettleMs);
    return stillMine() ? Step::Taken : Step::Retry;
}

Lock::Step Lock::tryOnce(LockWatch& watch) {
    const Step created = create();
    if (created != Step::Busy)
        return created;

    QByteArray seen;
    struct stat st {};
    if (!readSmall(name_, &seen, &st))
        return errno == ENOENT ? Step::Retry : Step::Busy;
    holderHost_ = QString::fromUtf8(field(seen, "host"));
    holderUser_ = QString::fromUtf8(field(seen, "user"));
    holderEmpty_ = seen.isEmpty();
    if (seen == releasedMark())
        return takeOver(seen);

    // A process gone from this very computer holds nothing.
    const QByteArray pid = field(seen, "pid");
    if (seen.startsWith(kMagic) && holderHere() &&
        field(seen, "boot") == firstLineOf("/proc/sys/kernel/random/boot_id") &&
        field(seen, "pidns") == pidNamespace() && pid.toInt() > 0 &&
        ::kill(pid_t(pid.toInt()), 0) != 0 && errno == ESRCH)
        return takeOver(seen);

    QByteArray signature = seen;
    for (const auto value : {qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
                             qint64(st.st_mtim.tv_nsec)})
        signature += '\0' + QByteArray::number(value);
    const qint64 now = time_.nowMs();
    if (!watch.watching || watch.seen != signature) {
        watch = {true, signature, now};
        return Step::Busy;
    }
    if (now - watch.sinceMs >= (seen.isEmpty() ? kEmptyStaleMs : kStaleMs)) {
        watch = {};
        return takeOver(seen);
    }
    return Step::Busy;
}

Lock::Result Lock::acquire(int waitMs, LockWatch& watch) {
    [[maybe_unused]] const bool released = release();
    error_ = 0;
    cannotTakeOver_ = false;
    const qint64 deadline = time_.nowMs() + std::max(0, waitMs);
    bool doubtful = false; // the last try failed in a way that may pass
    for (;;) {
        switch (tryOnce(watch)) {
        case Step::Taken:
            held_ = true;
            lost_ = false;
            watch = {};
            beat_ = 0;
            return Result::Held;
        case Step::Failed:
            return Result::Failed;
        case Step::Doubtful:
            doubtful = true;
            break;
        case Step::Retry:
        case Step::Busy:
            doubtful = false;
            break;
        }
        const qint64 left = deadline - time_.nowMs();
        if (left <= 0)
            return doubtful ? Result::Failed : Result::Busy;
        time_.waitMs(int(std::min<qint64>(left, kPollMs)));
    }
}

bool Lock::stillMine() const {
    QByteArray seen;
    struct stat st {};
    return readSmall(name_, &seen, &st) && field(seen, "token") == token_;
}

bool Lock::rewriteBeat() {
    ++beat_;
    const int fd = os::open(name_.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    return fd >= 0 && writeContents(fd) && stillMine();
}

bool Lock::beat() {
    if (!held_ || lost_)
        return false;
    if (time_.nowMs() - lastBeatMs_ < kRefreshMs)
        return true;
    lost_ = !(stillMine() && rewriteBeat());
    return !lost_;
}

bool Lock::readyToCommit() {
    // A holder that stalled since its last heartbeat (a frozen computer, a call stuck on the
    // network) may have been taken over without its next beat telling it yet.
    // A due heartbeat reads the lock back as it writes it; otherwise it is read here.
    const bool due = time_.nowMs() - lastBeatMs_ >= kRefreshMs;
    const bool mine = due ? beat() : held_ && !lost_ && stillMine();
    lost_ = !mine || time_.nowMs() - lastBeatMs_ > kStaleMs / 2;
    return !lost_;
}

bool Lock::release() {
    if (!held_)
        return true;
    held_ = false;
    const bool lost = std::exchange(lost_, false);
    // Taken over meanwhile, it is not ours to delete. No one takes over a lock within half the
    // stale time of its last confirmed heartbeat, so a lock confirmed that recently is removed
    // without reading it once more: on a FUSE share, a read closed just before the removal may
    // not have been let go of yet, and the removal would leave the lock behind under a hidden
    // name (.fuse_hidden…) in the shared folder.
    const bool confirmedLately = !lost && time_.nowMs() - lastBeatMs_ <= kStaleMs / 2;
    if (!confirmedLately && !stillMine())
        return true;
    if (os::unlink(name_.constData()) == 0 || errno == ENOENT)
        return true;
    // The share will not delete it (a file it still has open, or a sticky folder): leave the
    // released mark, which the next copy takes over at once.
    const int fd = os::open(name_.constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, releasedMark());
    return closeChecked(fd) && written;
}

} // namespace store
