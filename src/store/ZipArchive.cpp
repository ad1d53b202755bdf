// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ZipArchive.h"

#include <zip.h>

#include <map>
#include <memory>

namespace store::zip {

namespace {

constexpr int kDeflateLevel = 1;

XlsxError damaged(const QString& what) {
    return {XlsxError::Kind::Damaged, what};
}

QString libzipMessage(zip_error_t* e) {
    return QString::fromUtf8(zip_error_strerror(e));
}

QString libzipMessage(::zip* za) {
    return QString::fromUtf8(zip_strerror(za));
}

// Reads everything a libzip source holds (it must be closed when called).
bool readSource(zip_source_t* src, QByteArray* out, QString* why) {
    if (zip_source_open(src) < 0) {
        *why = libzipMessage(zip_source_error(src));
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(src, &st) < 0 || !(st.valid & ZIP_STAT_SIZE) ||
        st.size > zip_uint64_t(kMaxArchiveBytes) * 2) {
        zip_source_close(src);
        *why = QStringLiteral("cannot size the written archive");
        return false;
    }
    out->resize(qsizetype(st.size));
    zip_int64_t done = 0;
    while (done < zip_int64_t(st.size)) {
        const zip_int64_t n = zip_source_read(src, out->data() + done, st.size - done);
        if (n <= 0)
            break;
        done += n;
    }
    zip_source_close(src);
    if (done != zip_int64_t(st.size)) {
        *why = QStringLiteral("short read of the written archive");
        return false;
    }
    return true;
}

// Copies what the central directory says about entry `from_index` of `from` to entry `index` of
// `to`: file attributes, comment and extra fields (libzip rewrites the ones it manages itself).
void copyEntryMetadata(::zip* from, zip_uint64_t fromIndex, ::zip* to, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(from, fromIndex, 0, &opsys, &attributes) == 0)
        zip_file_set_external_attributes(to, index, 0, opsys, attributes);
    zip_uint32_t length = 0;
    if (const char* comment = zip_file_get_comment(from, fromIndex, &length, ZIP_FL_ENC_RAW);
        comment && length > 0)
        zip_file_set_comment(to, index, comment, zip_uint16_t(length), 0);
    for (const zip_flags_t where : {zip_flags_t(ZIP_FL_LOCAL), zip_flags_t(ZIP_FL_CENTRAL)}) {
        const zip_int16_t n = zip_file_extra_fields_count(from, fromIndex, where);
        for (zip_int16_t i = 0; i < n; ++i) {
            zip_uint16_t id = 0, size = 0;
            const zip_uint8_t* data =
                zip_file_extra_field_get(from, fromIndex, zip_uint16_t(i), &id, &size, where);
            if (data) // refused for fields libzip writes itself, which is fine
                zip_file_extra_field_set(to, index, id, ZIP_EXTRA_FIELD_NEW, data, size, where);
        }
    }
}

// Writes a new archive: the entries of `from` (if any) in order, with edits applied, untouched
// ones as their original compressed bytes; then the added entries. Always writes into a fresh
// in-memory buffer: libzip 1.7's in-place rewrite of a caller's buffer frees memory it does
// not own. `from` and the edit data must stay alive until this returns, which they do.
bool writeArchive(::zip* from, const std::vector<Edit>& edits, QByteArray* out,
                  zip_int64_t* entries, QString* why) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
    ::zip* za = src ? zip_open_from_source(src, ZIP_CREATE | ZIP_TRUNCATE, &ze) : nullptr;
    if (!za) {
        *why = libzipMessage(&ze);
        zip_error_fini(&ze);
        if (src)
            zip_source_free(src);
        return false;
    }
    zip_error_fini(&ze);
    zip_source_keep(src); // survive zip_close so the written bytes can be read back
    const auto source =
        std::unique_ptr<zip_source_t, decltype(&zip_source_free)>(src, &zip_source_free);
    const auto failed = [&] {
        *why = libzipMessage(za);
        zip_discard(za);
        return false;
    };
    const auto addData = [&](const char* name, const std::string& data, zip_flags_t flags) {
        zip_source_t* part = zip_source_buffer(za, data.data(), data.size(), 0);
        const zip_int64_t index = part ? zip_file_add(za, name, part, flags) : -1;
        if (index < 0) {
            if (part)
                zip_source_free(part);
            return zip_int64_t(-1);
        }
        if (zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, kDeflateLevel) < 0)
            return zip_int64_t(-1);
        return index;
    };

    std::map<int, const Edit*> byIndex;
    for (const Edit& e : edits)
        if (e.op != Edit::Op::Add)
            byIndex[e.index] = &e;
    const zip_int64_t count = from ? zip_get_num_entries(from, 0) : 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto edit = byIndex.find(int(i));
        if (edit != byIndex.end() && edit->second->op == Edit::Op::Remove)
            continue;
        const char* name = zip_get_name(from, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!name) {
            *why = libzipMessage(from);
            zip_discard(za);
            return false;
        }
        zip_int64_t index = -1;
        if (edit != byIndex.end()) {
            index = addData(name, edit->second->data, ZIP_FL_ENC_GUESS);
        } else {
            zip_source_t* part =
                zip_source_zip(za, from, zip_uint64_t(i), ZIP_FL_COMPRESSED, 0, -1);
            index = part ? zip_file_add(za, name, part, ZIP_FL_ENC_GUESS) : -1;
            if (index < 0 && part)
                zip_source_free(part);
        }
        if (index < 0)
            return failed();
        copyEntryMetadata(from, zip_uint64_t(i), za, zip_uint64_t(index));
    }
    for (const Edit& e : edits)
        if (e.op == Edit::Op::Add &&
            addData(e.name.toUtf8().constData(), e.data, ZIP_FL_ENC_UTF_8) < 0)
            return failed();
    if (from) {
        int length = 0;
        if (const char* comment = zip_get_archive_comment(from, &length, ZIP_FL_ENC_RAW);
            comment && length > 0)
            zip_set_archive_comment(za, comment, zip_uint16_t(length));
    }
    *entries = zip_get_num_entries(za, 0);
    if (zip_close(za) < 0)
        return failed();
    return readSource(src, out, why);
}

// Opens an archive in memory read-only; nullptr with a message on failure.
::zip* openReadOnly(const QByteArray& archive, int flags, QString* why) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src =
        zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &ze);
    ::zip* za = src ? zip_open_from_source(src, ZIP_RDONLY | flags, &ze) : nullptr;
    if (!za) {
        *why = libzipMessage(&ze);
        if (src)
            zip_source_free(src);
    }
    zip_error_fini(&ze);
    return za;
}

} // namespace

Reader::~Reader() {
    if (archive_)
        zip_discard(archive_);
}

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

    const zip_int64_t n = zip_get_num_entries(archive_, 0);
    if (n < 0 || n > kMaxEntries) {
        *error = {XlsxError::Kind::TooLarge, QStringLiteral("%1 entries in the archive").arg(n)};
        return false;
    }
    names_.reserve(n);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* raw = zip_get_name(archive_, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        names_.append(raw ? QString::fromUtf8(raw) : QString());
    }
    // Part names ignore case, so two entries whose names differ only in case (or not at all)
    // are one part twice: readers disagree about which one counts, and an entry written to
    // one would be missed by those reading the other.
    for (int i = 0; i < int(n); ++i) {
        if (names_[i].isNull())
            continue;
        const QString folded = names_[i].toCaseFolded();
        if (const int first = byFoldedName_.value(folded, -1); first >= 0) {
            *error = {XlsxError::Kind::AmbiguousParts,
                      QStringLiteral("ambiguous entries %1 and %2").arg(names_[first], names_[i])};
            return false;
        }
        byFoldedName_.insert(folded, i);
    }
    return true;
}

int Reader::find(const QString& name) const {
    return byFoldedName_.value(name.toCaseFolded(), -1);
}

bool Reader::read(int index, QByteArray* out, XlsxError* error) {
    const QString& entry = names_[index];
    const auto tooLarge = [&] {
        *error = {XlsxError::Kind::TooLarge, entry + QStringLiteral(": inflates beyond the limit")};
        return false;
    };
    zip_stat_t st;
    zip_stat_init(&st);
    // The header's size is only used to reject early; the real check counts inflated bytes.
    if (zip_stat_index(archive_, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        st.size > zip_uint64_t(kMaxEntryBytes))
        return tooLarge();
    zip_file_t* file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
    if (!file) {
        *error = damaged(entry + QStringLiteral(": ") + libzipMessage(archive_));
        return false;
    }
    out->clear();
    // The declared size is a fine first guess for the buffer, within reason.
    if (st.valid & ZIP_STAT_SIZE)
        out->reserve(qsizetype(std::min<zip_uint64_t>(st.size, zip_uint64_t(16) << 20)) + 1);
    constexpr qint64 kChunk = 64 * 1024;
    qint64 size = 0;
    for (;;) {
        const qint64 room = std::min(kMaxEntryBytes - size, kMaxTotalBytes - inflated_) + 1;
        out->resize(qsizetype(size + std::min(kChunk, room)));
        const zip_int64_t got =
            zip_fread(file, out->data() + size, zip_uint64_t(out->size() - size));
        if (got < 0) {
            *error =
                damaged(entry + QStringLiteral(": ") + QString::fromUtf8(zip_file_strerror(file)));
            zip_fclose(file);
            return false;
        }
        size += got;
        inflated_ += got;
        if (size > kMaxEntryBytes || inflated_ > kMaxTotalBytes) {
            zip_fclose(file);
            return tooLarge();
        }
        if (got == 0)
            break;
    }
    zip_fclose(file);
    out->resize(qsizetype(size));
    return true;
}

bool patch(const QByteArray& archive, const std::vector<Edit>& edits, QByteArray* out,
           XlsxError* error) {
    QString why;
    ::zip* from = openReadOnly(archive, 0, &why);
    zip_int64_t expected = 0;
    const bool written = from && writeArchive(from, edits, out, &expected, &why);
    if (from)
        zip_discard(from);
    if (!written) {
        *error = damaged(QStringLiteral("cannot rewrite the archive (%1)").arg(why));
        out->clear();
        return false;
    }
    // Check the result is a sound archive with the expected entries before anyone saves it.
    ::zip* check = openReadOnly(*out, ZIP_CHECKCONS, &why);
    const bool sound = check && zip_get_num_entries(check, 0) == expected;
    if (check)
        zip_discard(check);
    if (!sound) {
        *error = damaged(QStringLiteral("the rewritten archive did not verify"));
        out->clear();
        return false;
    }
    return true;
}

QByteArray build(const std::vector<std::pair<QString, std::string>>& entries) {
    std::vector<Edit> edits;
    edits.reserve(entries.size());
    for (const auto& [name, data] : entries)
        edits.push_back({Edit::Op::Add, -1, name, data});
    QByteArray out;
    QString why;
    zip_int64_t count = 0;
    if (!writeArchive(nullptr, edits, &out, &count, &why))
        return {};
    return out;
}

} // namespace store::zip
