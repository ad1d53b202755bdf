// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip/ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace store::zip {

namespace {

// Reads zip archives held in memory and writes changed or new ones through libzip. Reader indexes
// the entry names and inflates entries piece by piece through EntryStream, charging each byte
// count against shared limits. For writing, patch and build both go through writeArchive, which
// queues kept, replaced and added entries; libzip pulls their contents only when the archive is
// closed, from memory or from a Producer by way of ProducedSource. The result lands in a Sink
// wrapped by SinkSource, and patch reads it back from there to verify it. Reader::open has to
// succeed before entries are read.
constexpr int kDeflateLevel = 1;

XlsxError damaged(const QString& what) {
    return {XlsxError::Kind::Damaged, what};
}

QString libzipMessage(zip_error_t* e) {
    return QString::fromUtf8(::zip_error_strerror(e));
}

// The message belongs to the archive handle, so it has to be copied out before the handle is
// discarded.
QString libzipMessage(::zip* za) {
    return QString::fromUtf8(::zip_strerror(za));
}

// Copies what the central directory says about entry `from_index` of `from` to entry `index` of
// `to`: file attributes, comment and extra fields (libzip rewrites the ones it manages itself).
void copyEntryMetadata(::zip* from, zip_uint64_t fromIndex, ::zip* to, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (::zip_file_get_external_attributes(from, fromIndex, 0, &opsys, &attributes) == 0)
        ::zip_file_set_external_attributes(to, index, 0, opsys, attributes);
    zip_uint32_t length = 0;
    // The zip format stores a comment's length in 16 bits, so the narrowing cast loses nothing.
    if (const char* comment = ::zip_file_get_comment(from, fromIndex, &length, ZIP_FL_ENC_RAW);
        comment && length > 0)
        ::zip_file_set_comment(to, index, comment, zip_uint16_t(length), 0);
    // The local header and the central directory each have their own extra fields, which may
    // differ, so both sets are copied. A count of -1 on error simply runs the inner loop zero
    // times.
    for (const zip_flags_t where : {zip_flags_t(ZIP_FL_LOCAL), zip_flags_t(ZIP_FL_CENTRAL)}) {
        const zip_int16_t n = ::zip_file_extra_fields_count(from, fromIndex, where);
        for (zip_int16_t i = 0; i < n; ++i) {
            zip_uint16_t id = 0, size = 0;
            const zip_uint8_t* data =
                ::zip_file_extra_field_get(from, fromIndex, zip_uint16_t(i), &id, &size, where);
            if (data) // refused for fields libzip writes itself, which is fine
                ::zip_file_extra_field_set(to, index, id, ZIP_EXTRA_FIELD_NEW, data, size, where);
        }
    }
}

// A libzip source reading a Producer: what it produces is compressed as it comes.
// What every source of ours answers alike: its size, its error, and freeing it; nullopt for
// the other commands.
template <typename Source>
std::optional<zip_int64_t> answerCommon(Source* s, void* data, zip_uint64_t length,
                                        zip_source_cmd_t cmd) {
    // Source must have `size` and `error` members and be allocated with new, because the free
    // command deletes it. Both callbacks ask here first and return at once on an answer, so they
    // don't touch a deleted state.
    switch (cmd) {
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        ::zip_stat_init(st);
        st->size = s->size;
        // libzip trusts only the fields marked valid, so without this flag the size would count as
        // unknown.
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return ::zip_error_to_data(&s->error, data, length);
    case ZIP_SOURCE_FREE:
        ::zip_error_fini(&s->error);
        delete s;
        return 0;
    default:
        return std::nullopt;
    }
}

// The state behind one entry whose content a Producer makes on demand. libzip owns the state once
// the source exists and has it deleted through the free command; the producer is only borrowed and
// must live until the archive is closed.
struct ProducedSource {
    ProducedSource(Producer* p, zip_uint64_t n) : producer(p), size(n) { ::zip_error_init(&error); }

    Producer* producer;
    zip_uint64_t size;
    zip_uint64_t done = 0;
    std::string pending;
    size_t taken = 0;
    bool ended = false;
    zip_error_t error;

    // libzip can carry only an error code, so the full reason is left in the producer, where
    // patch() picks it up after the write has failed.
    zip_int64_t fail(const XlsxError& why) {
        producer->failure = why;
        ::zip_error_set(&error, ZIP_ER_INTERNAL, 0);
        return -1;
    }

    static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
        auto* s = static_cast<ProducedSource*>(self);
        if (const std::optional<zip_int64_t> answer = answerCommon(s, data, length, cmd))
            return *answer;
        XlsxError e;
        switch (cmd) {
        // Everything is reset and the producer started anew, so a source opened again delivers its
        // content from the first byte.
        case ZIP_SOURCE_OPEN:
            s->done = 0;
            s->pending.clear();
            s->taken = 0;
            s->ended = false;
            if (!s->producer->start(&e))
                return s->fail(e);
            return 0;
        case ZIP_SOURCE_READ: {
            // A producer may return without text and without having ended. Returning 0 bytes would
            // mean the end to libzip, so this asks again until there is something to give or the
            // producer is done.
            while (s->taken == s->pending.size() && !s->ended) {
                s->pending.clear();
                s->taken = 0;
                if (!s->producer->produce(&s->pending, &s->ended, &e))
                    return s->fail(e);
            }
            // Text beyond the request waits in pending: with 100 bytes there and a request for 64,
            // this read gives 64, the next gives 36, and only then is the producer asked again.
            const size_t n = std::min<size_t>(length, s->pending.size() - s->taken);
            std::memcpy(data, s->pending.data() + s->taken, n);
            s->taken += n;
            // With a declared size of 10, a total of 12 fails at once, while a producer that ends
            // after 8 fails on the following empty read.
            s->done += n;
            // The size was declared before compressing; anything else would be a corrupt entry.
            if (s->done > s->size || (n == 0 && s->done != s->size))
                return s->fail(
                    {XlsxError::Kind::Damaged,
                     QStringLiteral("produced %1 bytes, not %2").arg(s->done).arg(s->size)});
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // No seek command is offered, since produced text is discarded once read. The -1 ends
            // the argument list.
            return ::zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                    ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                    ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            ::zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

zip_source_t* producedSource(::zip* za, Producer* producer, qint64 size) {
    auto* state = new ProducedSource(producer, zip_uint64_t(size));
    zip_source_t* src = ::zip_source_function(za, &ProducedSource::callback, state);
    // When no source was made, libzip never sends the free command, so the state has to be
    // released here.
    if (!src) {
        ::zip_error_fini(&state->error);
        delete state;
    }
    return src;
}

// A libzip source over a Sink: libzip writes the new archive into it and reads it back from it.
struct SinkSource {
    // Borrowed: the sink must outlive the source and the archive opened on it.
    Sink& sink;
    zip_uint64_t size = 0;    // written so far (the archive's length)
    zip_uint64_t writeAt = 0; // where the next write goes
    zip_uint64_t readAt = 0;  // where the next read comes from
    zip_error_t error;

    // Moves `position` as libzip's seek arguments in `data` say.
    zip_int64_t seek(zip_uint64_t* position, void* data, zip_uint64_t length) {
        // Offsets outside 0 to size are refused, with the reason set in `error` for libzip to
        // fetch.
        const zip_int64_t at =
            ::zip_source_seek_compute_offset(*position, size, data, length, &error);
        if (at < 0)
            return -1;
        *position = zip_uint64_t(at);
        return 0;
    }

    static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
        auto* s = static_cast<SinkSource*>(self);
        if (const std::optional<zip_int64_t> answer = answerCommon(s, data, length, cmd))
            return *answer;
        switch (cmd) {
        case ZIP_SOURCE_BEGIN_WRITE:
            // The sink's old bytes stay for now; the commit cuts off whatever lies beyond the new
            // size.
            s->size = s->writeAt = 0;
            return 0;
        case ZIP_SOURCE_WRITE:
            if (!s->sink.writeAt(qint64(s->writeAt), static_cast<const char*>(data),
                                 qint64(length))) {
                ::zip_error_set(&s->error, ZIP_ER_WRITE, errno);
                return -1;
            }
            s->writeAt += length;
            // libzip may seek back to fill in a header. After 100 bytes, rewriting 4 at offset 10
            // leaves writeAt at 14, and the size must remain 100.
            s->size = std::max(s->size, s->writeAt);
            return zip_int64_t(length);
        case ZIP_SOURCE_SEEK_WRITE: {
            return s->seek(&s->writeAt, data, length);
        }
        case ZIP_SOURCE_TELL_WRITE:
            return zip_int64_t(s->writeAt);
        case ZIP_SOURCE_COMMIT_WRITE:
            // An archive written again over a longer one must not keep the old one's end.
            if (!s->sink.truncate(qint64(s->size))) {
                ::zip_error_set(&s->error, ZIP_ER_WRITE, errno);
                return -1;
            }
            return 0;
        // Nothing is undone on a rollback, so after a failed write the sink may hold part of an
        // archive.
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_OPEN:
            s->readAt = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // The inner min keeps the unsigned subtraction from wrapping when readAt is past the
            // end. With size 100, a request for 64 at offset 80 gives 20, and at offset 120 gives
            // 0.
            const zip_uint64_t n = std::min(length, s->size - std::min(s->size, s->readAt));
            const qint64 got =
                n ? s->sink.readAt(qint64(s->readAt), static_cast<char*>(data), qint64(n)) : 0;
            if (got < 0) {
                ::zip_error_set(&s->error, ZIP_ER_READ, errno);
                return -1;
            }
            // Advances by what the sink delivered, which may be less than was asked for.
            s->readAt += zip_uint64_t(got);
            return got;
        }
        case ZIP_SOURCE_SEEK: {
            return s->seek(&s->readAt, data, length);
        }
        case ZIP_SOURCE_TELL:
            return zip_int64_t(s->readAt);
        case ZIP_SOURCE_SUPPORTS:
            return ::zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
        default:
            ::zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    // A new source over `sink`, which holds `size` bytes already (0 for a new archive).
    static zip_source_t* over(Sink& sink, zip_uint64_t size, zip_error_t* error) {
        auto* state = new SinkSource{sink, size, 0, 0, {}};
        ::zip_error_init(&state->error);
        zip_source_t* src = ::zip_source_function_create(&SinkSource::callback, state, error);
        // As with producedSource, a source that could not be created leaves its state to be
        // released here.
        if (!src) {
            ::zip_error_fini(&state->error);
            delete state;
        }
        return src;
    }
};

// Writes a new archive: the entries of `from` (if any) in order, with edits applied, untouched
// ones as their original compressed bytes; then the added entries, into `out`. `from` and the
// edit data must stay alive until this returns, which they do. Returns the archive's length.
zip_int64_t writeArchive(::zip* from, const std::vector<Edit>& edits, Sink& out,
                         zip_int64_t* entries, QString* why) {
    zip_error_t ze;
    ::zip_error_init(&ze);
    zip_source_t* src = SinkSource::over(out, 0, &ze);
    ::zip* za = src ? ::zip_open_from_source(src, ZIP_CREATE | ZIP_TRUNCATE, &ze) : nullptr;
    if (!za) {
        *why = libzipMessage(&ze);
        ::zip_error_fini(&ze);
        // A successful open takes over the source; after a failed one it is still ours to free.
        if (src)
            ::zip_source_free(src);
        return -1;
    }
    ::zip_error_fini(&ze);
    ::zip_source_keep(src); // survive zip_close so the written length can be asked
    // Gives up the extra reference on each return path below. On success the archive itself is
    // gone by then, and this reference is what keeps the SinkSource state alive.
    const auto source =
        std::unique_ptr<zip_source_t, decltype(&::zip_source_free)>(src, &::zip_source_free);
    // The message is copied first, because discarding frees the handle it is read from, along with
    // the sources already added.
    const auto failed = [&] {
        *why = libzipMessage(za);
        ::zip_discard(za);
        return -1;
    };
    const auto addData = [&](const char* name, const Edit& edit, zip_flags_t flags) {
        // The buffer source is told not to free the data and does not copy it, so the edits have
        // to stay unchanged until zip_close has read them.
        zip_source_t* part = edit.producer
                                 ? producedSource(za, edit.producer, edit.size)
                                 : ::zip_source_buffer(za, edit.data.data(), edit.data.size(), 0);
        const zip_int64_t index = part ? ::zip_file_add(za, name, part, flags) : -1;
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds. Once the entry is added,
            // later failures leave the source to zip_discard.
            if (part)
                ::zip_source_free(part);
            return zip_int64_t(-1);
        }
        if (::zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, kDeflateLevel) < 0)
            return zip_int64_t(-1);
        return index;
    };

    // Added entries have no place in the old archive and are left out. If two edits name the same
    // index, the later one wins.
    std::map<int, const Edit*> byIndex;
    for (const Edit& e : edits)
        if (e.op != Edit::Op::Add)
            byIndex[e.index] = &e;
    // Without an original the loop runs zero times and only added entries are written.
    const zip_int64_t count = from ? ::zip_get_num_entries(from, 0) : 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto edit = byIndex.find(int(i));
        if (edit != byIndex.end() && edit->second->op == Edit::Op::Remove)
            continue;
        // The raw bytes of the name are carried over, with no conversion to another encoding on
        // the way.
        const char* name = ::zip_get_name(from, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!name) {
            *why = libzipMessage(from);
            ::zip_discard(za);
            return -1;
        }
        zip_int64_t index = -1;
        if (edit != byIndex.end()) {
            index = addData(name, *edit->second, ZIP_FL_ENC_GUESS);
        } else {
            // The compressed flag passes the entry's stored bytes through without inflating them.
            // They are read from `from` during zip_close, so that archive must still be open then.
            zip_source_t* part =
                ::zip_source_zip(za, from, zip_uint64_t(i), ZIP_FL_COMPRESSED, 0, -1);
            index = part ? ::zip_file_add(za, name, part, ZIP_FL_ENC_GUESS) : -1;
            if (index < 0 && part)
                ::zip_source_free(part);
        }
        if (index < 0)
            return failed();
        // The new index can differ from i: if entry 1 of three is removed, old entry 2 becomes new
        // entry 1. Replaced entries get the old metadata too.
        copyEntryMetadata(from, zip_uint64_t(i), za, zip_uint64_t(index));
    }
    for (const Edit& e : edits)
        if (e.op == Edit::Op::Add && addData(e.name.toUtf8().constData(), e, ZIP_FL_ENC_UTF_8) < 0)
            return failed();
    if (from) {
        int length = 0;
        if (const char* comment = ::zip_get_archive_comment(from, &length, ZIP_FL_ENC_RAW);
            comment && length > 0)
            ::zip_set_archive_comment(za, comment, zip_uint16_t(length));
    }
    *entries = ::zip_get_num_entries(za, 0);
    // The real work happens here: sources are read, content is compressed and the sink is filled,
    // so a producer's failure shows up at this point. If closing fails the handle is still open,
    // and failed() discards it.
    if (::zip_close(za) < 0)
        return failed();
    zip_stat_t st;
    ::zip_stat_init(&st);
    if (::zip_source_stat(src, &st) < 0 || !(st.valid & ZIP_STAT_SIZE)) {
        *why = QStringLiteral("cannot size the written archive");
        return -1;
    }
    return zip_int64_t(st.size);
}

// Opens an archive in memory read-only; nullptr with a message on failure.
::zip* openReadOnly(const QByteArray& archive, int flags, QString* why) {
    zip_error_t ze;
    ::zip_error_init(&ze);
    // libzip reads straight from the caller's bytes without copying or freeing them. They must
    // stay alive and unchanged until the returned handle is discarded.
    zip_source_t* src =
        ::zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &ze);
    ::zip* za = src ? ::zip_open_from_source(src, ZIP_RDONLY | flags, &ze) : nullptr;
    if (!za) {
        *why = libzipMessage(&ze);
        if (src)
            ::zip_source_free(src);
    }
    ::zip_error_fini(&ze);
    return za;
}

} // namespace

Reader::~Reader() {
    if (archive_)
        ::zip_discard(archive_);
}

// Expects a fresh reader, since the names are added to what is there. After a failure past the
// opening, the handle stays in archive_ and the destructor discards it.
bool Reader::open(const QByteArray& archive, XlsxError* error) {
    if (archive.size() > kMaxArchiveBytes) {
        *error = {XlsxError::Kind::TooLarge, QStringLiteral("archive larger than the limit")};
        return false;
    }
    QString why;
    archive_ = openReadOnly(archive, 0, &why);
    if (!archive_) {
        *error = damaged(QStringLiteral("not a readable zip archive (%1)").arg(why));
        return false;
    }

    const zip_int64_t n = ::zip_get_num_entries(archive_, 0);
    if (n < 0 || n > kMaxEntries) {
        *error = {XlsxError::Kind::TooLarge, QStringLiteral("%1 entries in the archive").arg(n)};
        return false;
    }
    names_.reserve(n);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* raw = ::zip_get_name(archive_, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        // An entry without a readable name still takes a slot, as a null string, so that positions
        // in names_ stay equal to libzip's entry indices.
        names_.append(raw ? QString::fromUtf8(raw) : QString());
    }
    // Part names ignore case, so two entries whose names differ only in case (or not at all)
    // are one part twice: readers disagree about which one counts, and an entry written to
    // one would be missed by those reading the other.
    for (int i = 0; i < int(n); ++i) {
        if (names_[i].isNull())
            continue;
        const QString folded = names_[i].toCaseFolded();
        // For xl/Workbook.xml at 0 and xl/workbook.xml at 3, the second lookup finds 0 and the
        // archive is refused with both names in the message.
        if (const int first = byFoldedName_.value(folded, -1); first >= 0) {
            *error = {XlsxError::Kind::AmbiguousParts,
                      QStringLiteral("ambiguous entries %1 and %2").arg(names_[first], names_[i])};
            return false;
        }
        byFoldedName_.insert(folded, i);
    }
    return true;
}

qint64 Reader::declaredSize(int index) const {
    zip_stat_t st;
    ::zip_stat_init(&st);
    // An unknown size counts as 0, which passes the early check in EntryStream::next and leaves
    // the decision to the bytes counted there.
    if (::zip_stat_index(archive_, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return 0;
    return qint64(st.size);
}

int Reader::find(const QString& name) const {
    return byFoldedName_.value(name.toCaseFolded(), -1);
}

// `bytes` is how far this pass has got in the entry, not the length of one piece. Only progress
// beyond the furthest earlier pass is added to the total: after a pass that stopped at 60, a
// second one reaching 100 adds 40, and a third adds nothing.
bool Reader::count(int index, qint64 bytes) {
    if (inflatedOf_.empty())
        inflatedOf_.assign(size_t(names_.size()), 0);
    qint64& seen = inflatedOf_[size_t(index)];
    if (bytes > seen) {
        inflated_ += bytes - seen;
        seen = bytes;
    }
    return bytes <= kMaxEntryBytes && inflated_ <= kMaxTotalBytes;
}

EntryStream::~EntryStream() {
    if (file_)
        ::zip_fclose(file_);
}

// An empty piece with a true result means the end, and further calls repeat it. A piece is a view
// into buffer_ and is overwritten by the next call. The entry is opened on the first call.
bool EntryStream::next(std::string_view* piece, XlsxError* error) {
    *piece = {};
    const QString& entry = reader_.names_[index_];
    const auto tooLarge = [&] {
        *error = {XlsxError::Kind::TooLarge, entry + QStringLiteral(": inflates beyond the limit")};
        return false;
    };
    if (ended_)
        return true;
    if (!file_) {
        // The header's size is only used to reject early; the real check counts inflated bytes.
        if (reader_.declaredSize(index_) > kMaxEntryBytes)
            return tooLarge();
        file_ = ::zip_fopen_index(reader_.archive_, zip_uint64_t(index_), 0);
        if (!file_) {
            *error = damaged(entry + QStringLiteral(": ") + libzipMessage(reader_.archive_));
            return false;
        }
        buffer_.resize(64 * 1024);
    }
    const zip_int64_t got = ::zip_fread(file_, buffer_.data(), buffer_.size());
    if (got < 0) {
        *error =
            damaged(entry + QStringLiteral(": ") + QString::fromUtf8(::zip_file_strerror(file_)));
        return false;
    }
    size_ += got;
    // Checked before the piece is handed out, so a caller never sees text from beyond the limits.
    if (!reader_.count(index_, size_))
        return tooLarge();
    ended_ = got == 0;
    *piece = std::string_view(buffer_.data(), size_t(got));
    return true;
}

bool Reader::stream(int index,
                    const std::function<bool(std::string_view piece, bool last, XlsxError*)>& take,
                    XlsxError* error) {
    EntryStream entry(*this, index);
    for (;;) {
        std::string_view piece;
        if (!entry.next(&piece, error))
            return false;
        // The last call to `take` always has an empty piece, because the end is known only once a
        // read returns nothing. When `take` returns false the reading stops, and setting the error
        // is up to it.
        if (!take(piece, piece.empty(), error))
            return false;
        if (piece.empty())
            return true;
    }
}

bool Reader::read(int index, QByteArray* out, XlsxError* error) {
    // If the stream fails midway, `out` keeps the bytes inflated up to then, so only a true result
    // makes it the whole entry.
    out->clear();
    return stream(
        index,
        [&](std::string_view piece, bool, XlsxError*) {
            out->append(piece.data(), qsizetype(piece.size()));
            return true;
        },
        error);
}

bool BytesSink::writeAt(qint64 offset, const char* data, qint64 size) {
    // Only writes reaching past the end grow the array; those inside it overwrite in place, as
    // when libzip goes back to a header.
    if (offset + size > bytes_->size())
        bytes_->resize(qsizetype(offset + size));
    std::memcpy(bytes_->data() + offset, data, size_t(size));
    return true;
}

bool BytesSink::truncate(qint64 size) {
    bytes_->resize(qsizetype(size));
    return true;
}

qint64 BytesSink::readAt(qint64 offset, char* data, qint64 size) {
    // With 100 bytes held, a request for 64 at offset 80 gives 20. An offset past the end makes
    // the difference negative, and the outer max turns it into 0.
    const qint64 n = std::max<qint64>(0, std::min<qint64>(size, bytes_->size() - offset));
    std::memcpy(data, bytes_->constData() + offset, size_t(n));
    return n;
}

bool patch(const QByteArray& archive, const std::vector<Edit>& edits, Sink& out, XlsxError* error) {
    QString why;
    ::zip* from = openReadOnly(archive, 0, &why);
    zip_int64_t expected = 0;
    const zip_int64_t length = from ? writeArchive(from, edits, out, &expected, &why) : -1;
    // Not before writeArchive has returned, because the entries that are kept are read out of this
    // archive while the new one is being closed.
    if (from)
        ::zip_discard(from);
    if (length < 0) {
        // A producer's own reason is more precise than libzip's internal error, so the first one
        // found replaces the general message.
        for (const Edit& e : edits)
            if (e.producer && e.producer->failure) {
                *error = *e.producer->failure;
                return false;
            }
        *error = damaged(QStringLiteral("cannot rewrite the archive (%1)").arg(why));
        return false;
    }
    // Check the result is a sound archive with the expected entries before anyone saves it.
    zip_error_t ze;
    ::zip_error_init(&ze);
    // The source starts with the length just written, so that libzip reads exactly those bytes
    // back through the sink.
    zip_source_t* src = SinkSource::over(out, zip_uint64_t(length), &ze);
    ::zip* check = src ? ::zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze) : nullptr;
    if (!check && src)
        ::zip_source_free(src);
    ::zip_error_fini(&ze);
    const bool sound = check && ::zip_get_num_entries(check, 0) == expected;
    // Releases the source as well, since the successful open took it over.
    if (check)
        ::zip_discard(check);
    if (!sound) {
        *error = damaged(QStringLiteral("the rewritten archive did not verify"));
        return false;
    }
    return true;
}

QByteArray build(const std::vector<std::pair<QString, std::string>>& entries) {
    std::vector<Edit> edits;
    edits.reserve(entries.size());
    // The index of -1 is not used for added entries, which are written in the order given.
    for (const auto& [name, data] : entries)
        edits.push_back({Edit::Op::Add, -1, name, data});
    QByteArray out;
    BytesSink sink(&out);
    QString why;
    zip_int64_t count = 0;
    // On failure `out` may already hold part of an archive, so a fresh empty array is returned in
    // its place.
    if (writeArchive(nullptr, edits, sink, &count, &why) < 0)
        return {};
    return out;
}

} // namespace store::zip
