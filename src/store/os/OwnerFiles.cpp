// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/OwnerFiles.h"
#include "os/System.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

// The first bytes of a small file, without following a link or blocking on a pipe; false if
// nothing regular stands there.
bool readOwnerFile(const QString& path, QByteArray* bytes) {
    const int fd = os::open(QFile::encodeName(path).constData(),
                            O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG;
    struct stat st {};
    const bool regular = os::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[1024];
    const ssize_t n = regular ? os::read(fd, buffer, sizeof buffer) : 0;
    if (n > 0)
        *bytes = QByteArray(buffer, int(n));
    os::close(fd);
    return regular;
}

// Excel: one byte giving the length of the user name, then the name in the system's code page.
QString excelOwnerName(const QByteArray& bytes) {
    const int length = bytes.isEmpty() ? 0 : quint8(bytes[0]);
    if (length > 0 && 1 + length <= bytes.size())
        return QString::fromLocal8Bit(bytes.mid(1, length)).trimmed();
    return {};
}

} // namespace

QString SpreadsheetOwner::who() const {
    if (user.isEmpty())
        return host;
    return host.isEmpty() ? user : user + QStringLiteral("（") + host + QStringLiteral("）");
}

SpreadsheetOwner parseLibreOfficeOwner(const QByteArray& contents) {
    QStringList fields;
    QByteArray current;
    for (qsizetype i = 0; i < contents.size(); ++i) {
        const char c = contents[i];
        if (c == '\\' && i + 1 < contents.size()) {
            current += contents[++i];
        } else if (c == ',' || c == ';') {
            fields << QString::fromUtf8(current).trimmed();
            current.clear();
            if (c == ';')
                break;
        } else {
            current += c;
        }
    }
    SpreadsheetOwner owner;
    owner.open = true;
    owner.user = fields.value(0).isEmpty() ? fields.value(1) : fields.value(0);
    owner.host = fields.value(2);
    return owner;
}

SpreadsheetOwner spreadsheetOwnerOf(const QString& workbook) {
    const QFileInfo info(workbook);
    const QDir folder = info.dir();
    const QString name = info.fileName();
    QByteArray bytes;
    const QString office = folder.filePath(QStringLiteral(".~lock.") + name + QLatin1Char('#'));
    if (readOwnerFile(office, &bytes)) {
        SpreadsheetOwner owner = parseLibreOfficeOwner(bytes);
        owner.ownerFile = office;
        return owner;
    }
    // Excel names it "~$" and the name, or for a long name "~$" in place of its first two
    // characters.
    for (const QString& excel : {QStringLiteral("~$") + name, QStringLiteral("~$") + name.mid(2)}) {
        bytes.clear();
        if (name.size() > 2 && readOwnerFile(folder.filePath(excel), &bytes)) {
            SpreadsheetOwner owner;
            owner.open = true;
            owner.user = excelOwnerName(bytes);
            owner.ownerFile = folder.filePath(excel);
            return owner;
        }
    }
    return {};
}

} // namespace store
