// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/XlsxError.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

struct zip;
struct zip_source;

// The zip container of a workbook, read and rewritten entirely in memory with libzip.
namespace store::zip {

// Limits that keep a hostile file from exhausting memory or time.
constexpr qint64 kMaxArchiveBytes = qint64(64) << 20; // size of the file itself
constexpr qint64 kMaxEntries = 10000;
constexpr qint64 kMaxEntryBytes = qint64(64) << 20;  // inflated bytes of one entry
constexpr qint64 kMaxTotalBytes = qint64(256) << 20; // inflated bytes of all entries read

// Read-only view of an archive in memory. Every entry read is inflated under the limits above,
// counting the bytes actually produced rather than trusting the sizes in the headers.
class Reader {
  public:
    Reader() = default;
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // `archive` must stay alive and unchanged while the reader is used.
    bool open(const QByteArray& archive, XlsxError* error);
    int count() const { return int(names_.size()); }
    const QString& name(int index) const { return names_[index]; }
    // Index of an entry by part name, ignoring case as package part names do; -1 if absent.
    int find(const QString& name) const;
    bool read(int index, QByteArray* out, XlsxError* error);

  private:
    ::zip* archive_ = nullptr;
    QStringList names_;
    QHash<QString, int> byFoldedName_;
    qint64 inflated_ = 0;
};

// One change to an archive: replace or remove the entry at `index`, or add an entry `name`.
struct Edit {
    enum class Op { Replace, Remove, Add };
    Op op = Op::Replace;
    int index = -1;
    QString name;
    std::string data;
};

// Applies `edits` to `archive` and returns the new archive. Entries not edited keep their names,
// order and compressed bytes; added entries go last.
bool patch(const QByteArray& archive, const std::vector<Edit>& edits, QByteArray* out,
           XlsxError* error);

// A new archive holding `entries` in the given order.
QByteArray build(const std::vector<std::pair<QString, std::string>>& entries);

} // namespace store::zip
