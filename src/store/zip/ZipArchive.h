// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "zip/XlsxError.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_source;
struct zip_file;

// The zip container of a workbook, held compressed in memory and rewritten with libzip. Entries
// are read whole or as streams of inflated pieces; rewritten entries are written whole or
// produced piece by piece while they are compressed, so that no big part is ever held inflated.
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
    // The entry's inflated size as the archive states it (0 if it does not).
    qint64 declaredSize(int index) const;
    // Calls `take` with the entry's inflated text piece by piece, then once with `last` set
    // (and an empty piece). Stops early, returning false without an error, when `take` does.
    bool stream(int index,
                const std::function<bool(std::string_view piece, bool last, XlsxError*)>& take,
                XlsxError* error);

  private:
    friend class EntryStream;
    // Counts `bytes` more inflated from entry `index`; false beyond the limits. An entry read
    // again counts once, by the most read from it at one time.
    bool count(int index, qint64 bytes);

    ::zip* archive_ = nullptr;
    QStringList names_;
    QHash<QString, int> byFoldedName_;
    std::vector<qint64> inflatedOf_;
    qint64 inflated_ = 0;
};

// One entry of a Reader's archive inflated piece by piece under the reader's limits.
class EntryStream {
  public:
    EntryStream(Reader& reader, int index) : reader_(reader), index_(index) {}
    ~EntryStream();
    EntryStream(const EntryStream&) = delete;
    EntryStream& operator=(const EntryStream&) = delete;

    // The next piece of text in `piece`, empty at the end; false on damage or a limit passed.
    bool next(std::string_view* piece, XlsxError* error);

  private:
    Reader& reader_;
    int index_;
    struct zip_file* file_ = nullptr;
    bool ended_ = false;
    qint64 size_ = 0;
    std::vector<char> buffer_;
};

// Text produced piece by piece for an entry that is compressed as it is produced. It can be
// produced again from the start: once to learn its size, once to be compressed.
class Producer {
  public:
    virtual ~Producer() = default;
    // Starts producing from the beginning.
    virtual bool start(XlsxError* error) = 0;
    // Appends the next piece to `out` (at least one byte unless at the end); false on failure.
    virtual bool produce(std::string* out, bool* ended, XlsxError* error) = 0;

    std::optional<XlsxError> failure; // why producing failed while the archive was written
};

// One change to an archive: replace or remove the entry at `index`, or add an entry `name`.
struct Edit {
    enum class Op { Replace, Remove, Add };
    Op op = Op::Replace;
    int index = -1;
    QString name;
    std::string data;
    // Produces the data instead, as a stream of `size` bytes; kept by the caller until the
    // archive is written.
    Producer* producer = nullptr;
    qint64 size = 0;
};

// Where a new archive is written: libzip writes it front to back, going back only to complete
// the headers of entries it has compressed, and reads it back to check it.
class Sink {
  public:
    virtual ~Sink() = default;
    virtual bool writeAt(qint64 offset, const char* data, qint64 size) = 0;
    // Bytes read, or -1.
    virtual qint64 readAt(qint64 offset, char* data, qint64 size) = 0;
    // Makes it `size` bytes long, once the archive is complete.
    virtual bool truncate(qint64 size) = 0;
};

// A sink in memory.
class BytesSink : public Sink {
  public:
    explicit BytesSink(QByteArray* bytes) : bytes_(bytes) { bytes_->clear(); }
    bool writeAt(qint64 offset, const char* data, qint64 size) override;
    qint64 readAt(qint64 offset, char* data, qint64 size) override;
    bool truncate(qint64 size) override;

  private:
    QByteArray* bytes_;
};

// Applies `edits` to `archive` and writes the new archive to `out`, then checks that it reads
// back as a sound archive with the expected entries. Entries not edited keep their names,
// order and compressed bytes; added entries go last.
bool patch(const QByteArray& archive, const std::vector<Edit>& edits, Sink& out, XlsxError* error);

// A new archive holding `entries` in the given order.
QByteArray build(const std::vector<std::pair<QString, std::string>>& entries);

} // namespace store::zip
