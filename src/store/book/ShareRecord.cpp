// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/ShareRecord.h"

#include "os/AtomicFile.h"
#include "os/Files.h"
#include "os/System.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace store {

namespace {

// Remembers, in one small text file for each workbook folder, the file system type last seen
// there, and compares it with the current type. The constructor fixes the record's path, seen()
// writes the type and mayCreate() reads it back through recalled(). Throughout, zero stands for an
// unknown type.
constexpr qint64 kMaxRecordBytes = 64;
const QByteArray kKey = QByteArrayLiteral("filesystem=");

} // namespace

ShareRecord::ShareRecord(QString folder, QString workbookFolder)
    : workbookFolder_(std::move(workbookFolder)) {
    if (folder.isEmpty())
        return;
    // The first 16 hex digits of the path's hash give each folder its own file name, free of
    // slashes whatever the path holds.
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(workbookFolder_), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    file_ = QDir(folder).filePath(QStringLiteral("share-") + QString::fromLatin1(hash));
}

long ShareRecord::recalled() const {
    if (file_.isEmpty())
        return 0;
    bool missing = false;
    QByteArray bytes;
    os::SystemError error;
    if (!os::readFile(
            file_, kMaxRecordBytes, &missing,
            [&](const char* data, qsizetype size) { bytes.append(data, size); }, &error) ||
        !bytes.startsWith(kKey))
        return 0;
    bool ok = false;
    // Base 16 must match what seen() writes; trimmed() drops the newline written after the number.
    const long type = bytes.mid(kKey.size()).trimmed().toLong(&ok, 16);
    return ok ? type : 0;
}

bool ShareRecord::mayCreate() const {
    const long before = recalled();
    const long now = os::fileSystemType(QFile::encodeName(workbookFolder_).constData());
    // Only two known, differing types forbid creation; an unknown on either side permits it.
    return before == 0 || now == 0 || now == before;
}

void ShareRecord::seen() const {
    const long now = os::fileSystemType(QFile::encodeName(workbookFolder_).constData());
    if (file_.isEmpty() || now == 0 || now == recalled())
        return;
    if (!os::makeFolders(QFileInfo(file_).absolutePath()))
        return;
    AtomicFile file(file_);
    if (file.write(kKey + QByteArray::number(qulonglong(now), 16) + '\n', std::nullopt))
        [[maybe_unused]]
        const bool committed = file.commit();
}

} // namespace store
