// SPDX-License-Identifier: GPL-3.0-or-later
// Workbooks that cannot be read, from plain damage to deliberately hostile archives: every call
// reports ReadFailed naming the file, and the file is left exactly as it was.

#include "book/RankingBook.h"
#include "xlsx/Xlsx.h"
#include "store/XlsxTestSupport.h"
#include "zip/ZipArchive.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <functional>

namespace store {
namespace {

using test::Entries;
using test::minimalWorkbook;
using test::minimalWorkbookZip;

// Works on its own copy and returns it. A name that matches no part changes nothing and raises no
// error, so it must be spelled exactly as in the workbook.
Entries replaced(Entries entries, const QString& name, const QByteArray& data) {
    for (auto& [n, d] : entries)
        if (n == name)
            d = data;
    return entries;
}

Entries without(Entries entries, const QString& name) {
    // As above, an unknown name removes nothing, and the case built from it would then be a good
    // workbook.
    std::erase_if(entries, [&](const auto& e) { return e.first == name; });
    return entries;
}

// A libzip source producing `size` zero bytes without holding them in memory.
struct Zeros {
    zip_uint64_t size = 0, position = 0;
    // Must be initialised before the source is used, since the error command hands it to libzip.
    zip_error_t error;
};

// libzip calls this for every step, and the command decides what `data` points to and what the
// result means: a number of bytes for read and stat, 0 for plain success, -1 for failure.
zip_int64_t zerosSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto* z = static_cast<Zeros*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        z->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Never more than what is left. At the end this is 0, which tells libzip that the data is
        // finished.
        const zip_uint64_t n = std::min(length, z->size - z->position);
        std::memset(data, 0, n);
        z->position += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = z->size;
        // libzip looks only at the fields flagged as valid, so the size would be ignored without
        // this.
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&z->error, data, length);
    case ZIP_SOURCE_CLOSE:
    // Nothing to release: the state belongs to the caller.
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Has to list the commands handled above; the -1 ends the variable argument list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        return -1;
    }
}

// A valid workbook whose sheet part is 100 MiB of zeros (about 100 KB compressed), more than
// the reader inflates for one entry.
const QByteArray& zipBomb() {
    // Built on first use and then shared by both bomb cases, as deflating 100 MiB takes time.
    static const QByteArray bomb = [] {
        Entries parts = without(minimalWorkbook("<sheetData/>"), "xl/worksheets/sheet1.xml");
        zip_error_t ze;
        zip_error_init(&ze);
        zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
        zip_t* za = zip_open_from_source(src, ZIP_CREATE | ZIP_TRUNCATE, &ze);
        // zip_close() gives up the archive's hold on the source. This extra reference keeps the
        // finished bytes readable afterwards, and zip_source_free() below drops it.
        zip_source_keep(src);
        for (const auto& [name, data] : parts)
            zip_file_add(za, name.toUtf8().constData(),
                         zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0), 0);
        // Must outlive zip_close(), as must `parts`: libzip takes the data when it writes the
        // archive, not when an entry is added.
        Zeros zeros;
        zeros.size = zip_uint64_t(100) << 20;
        zip_error_init(&zeros.error);
        const zip_int64_t index = zip_file_add(za, "xl/worksheets/sheet1.xml",
                                               zip_source_function(za, zerosSource, &zeros), 0);
        zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
        // The archive is written here, so the source can be measured and read only after this
        // call.
        zip_close(za);
        zip_stat_t st;
        zip_source_open(src);
        zip_source_stat(src, &st);
        QByteArray out(qsizetype(st.size), '\0');
        zip_source_read(src, out.data(), st.size);
        zip_source_close(src);
        zip_source_free(src);
        return out;
    }();
    return bomb;
}

// The same bomb with headers claiming the sheet inflates to 100 bytes, so that only counting
// the bytes actually inflated can stop it.
QByteArray lyingZipBomb() {
    // A copy, so the shared bomb keeps its true headers.
    QByteArray bytes = zipBomb();
    const QByteArray name = "xl/worksheets/sheet1.xml";
    // ZIP stores numbers with the lowest byte first: 100 becomes 64 00 00 00 in hex.
    auto put32 = [&](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    // The name follows a fixed part of 30 bytes in a local header and 46 in the central directory.
    // Found at offset 1030, it belongs to a local header starting at 1000, whose size field is at
    // 1022. The signature check skips the name where it is mere text, and the bounds keep the
    // offsets from going negative.
    for (qsizetype at = bytes.indexOf(name); at >= 0; at = bytes.indexOf(name, at + 1)) {
        if (at >= 30 && bytes.mid(at - 30, 4) == QByteArray("PK\3\4", 4))
            put32(at - 30 + 22, 100); // local header: uncompressed size
        else if (at >= 46 && bytes.mid(at - 46, 4) == QByteArray("PK\1\2", 4))
            put32(at - 46 + 24, 100); // central directory: uncompressed size
    }
    return bytes;
}

QByteArray manyEntries() {
    Entries parts = minimalWorkbook("<sheetData/>");
    // The workbook's own parts come on top of these, which takes the total past the limit.
    for (int i = 0; i < zip::kMaxEntries; ++i)
        parts.emplace_back(QStringLiteral("customXml/item%1.xml").arg(i), QByteArray());
    return test::makeZip(parts);
}

// Replaces the whole part, root element included, while minimalWorkbookZip() takes only what goes
// inside the root.
QByteArray sheetPart(const QByteArray& wholeXml) {
    return test::makeZip(
        replaced(minimalWorkbook("<sheetData/>"), "xl/worksheets/sheet1.xml", wholeXml));
}

const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

struct DamagedCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* label;
    // A function, so that the bytes are built when the case runs and not at program start.
    std::function<QByteArray()> bytes;
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.label;
}

const DamagedCase kDamaged[] = {
    {"empty_file", [] { return QByteArray(); }},
    {"not_a_zip", [] { return QByteArray("名前,点数\nたろう,80\n"); }},
    {"truncated_zip",
     [] { return Workbook::freshArchive().left(Workbook::freshArchive().size() / 2); }},
    {"last_bytes_missing", [] { return Workbook::freshArchive().chopped(5); }},
    {"corrupt_compressed_data",
     [] {
         QByteArray b = minimalWorkbookZip(
             "<sheetData><row r=\"2\"><c r=\"B2\"><v>1</v></c></row></sheetData>");
         // The name is 24 characters long, and its first occurrence is taken as the local header,
         // with the data behind it. XOR with a value other than zero changes each of the eight
         // bytes for certain.
         const qsizetype at = b.indexOf("xl/worksheets/sheet1.xml") + 24 + 4;
         for (int i = 0; i < 8; ++i)
             b[at + i] = char(b[at + i] ^ 0x55);
         return b;
     }},
    {"malformed_sheet_xml",
     [] { return minimalWorkbookZip("<sheetData><row r=\"2\"><c r=\"B2\"></row></sheetData>"); }},
    {"sheet_not_xml", [] { return sheetPart("PK this is not XML"); }},
    {"sheet_is_utf16", [] { return sheetPart(QByteArray("\xFF\xFE<\0w\0/\0>\0", 10)); }},
    {"no_package_relationships",
     [] { return test::makeZip(without(minimalWorkbook("<sheetData/>"), "_rels/.rels")); }},
    {"sheet_part_missing",
     [] {
         return test::makeZip(without(minimalWorkbook("<sheetData/>"), "xl/worksheets/sheet1.xml"));
     }},
    {"active_tab_past_the_sheets",
     [] {
         // activeTab counts from zero, so 3 asks for a fourth sheet. The part is picked by
         // position: entry 2 must remain the one with the sheet list, or the replacement finds
         // nothing.
         Entries e = minimalWorkbook("<sheetData/>");
         e[2].second.replace("<sheets>",
                             "<bookViews><workbookView activeTab=\"3\"/></bookViews><sheets>");
         return test::makeZip(e);
     }},
    {"active_sheet_is_a_chart_sheet",
     [] {
         Entries e = minimalWorkbook("<sheetData/>");
         // The closing quote limits this to the end of the relationship type and leaves the path
         // of the sheet alone.
         e[3].second.replace("/worksheet\"", "/chartsheet\"");
         return test::makeZip(e);
     }},
    {"deep_nesting",
     [] {
         // Well formed and small; only the depth of 300 elements is out of bounds.
         return minimalWorkbookZip("<sheetData/><extLst>" + QByteArray("<a>").repeated(300) +
                                   QByteArray("</a>").repeated(300) + "</extLst>");
     }},
    {"entity_expansion",
     [] {
         // The one reference grows to just 10 × 10 = 100 characters, so a limit on size would not
         // stop it.
         return sheetPart(
             "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\">"
             "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><worksheet xmlns=\"" +
             kMain +
             "\"><sheetData><row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>&b;</t></is></c>"
             "</row></sheetData></worksheet>");
     }},
    {"zip_bomb", [] { return zipBomb(); }},
    {"zip_bomb_with_lying_headers", [] { return lyingZipBomb(); }},
    {"too_many_entries", [] { return manyEntries(); }},
};

class RankingBookDamaged : public ::testing::TestWithParam<DamagedCase> {};

// A damaged file is read again after short pauses; here they pass at once.
class PausesPassAtOnce : public LockTime {
  public:
    // The clock moves only when someone waits, so a loop that waits for a deadline still reaches
    // it, without real time passing.
    qint64 nowMs() override { return now; }
    void waitMs(int ms) override { now += ms, ++waits; }
    qint64 now = 0;
    int waits = 0;
};

TEST_P(RankingBookDamaged, ReadFailedNamingTheFileWhichStaysUntouched) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ランキング.xlsx");
    test::writeFile(path, GetParam().bytes());
    // Taken before the book is used, so any file left behind shows up as a difference.
    const auto before = test::snapshot(dir.path());

    PausesPassAtOnce time;
    RankingBook book(path, time);
    bool edited = false;
    // Braces guarantee that the calls run from left to right. `edited` shows whether modify()
    // reached its callback, which it must not do with a sheet it could not read.
    const Outcome outcomes[] = {
        book.open(0),
        book.read([](const Sheet&) {}),
        book.modify([&](Sheet& s) { edited = true, s.setText(2, 2, "x"); }, 0),
    };
    for (const Outcome& o : outcomes) {
        EXPECT_EQ(o.kind, Outcome::Kind::ReadFailed) << o.detail.toStdString();
        EXPECT_EQ(o.path, path) << o.detail.toStdString();
        EXPECT_FALSE(o.detail.isEmpty());
    }
    EXPECT_FALSE(edited);
    EXPECT_EQ(test::snapshot(dir.path()), before) << "no change, no temporary or lock file left";
    // Three calls with at most one pause each.
    EXPECT_LE(time.waits, 3) << "each read gives up as soon as the same bytes fail twice";
}

INSTANTIATE_TEST_SUITE_P(Files, RankingBookDamaged, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(RankingBookDamaged, SharedFormulaInACornerCellIsNotBrokenUp) {
    // B2 holds the formula that B2:B9 share; overwriting B2 alone would leave B9 without one.
    const QByteArray shared =
        "<sheetData><row r=\"2\"><c r=\"B2\"><f t=\"shared\" ref=\"B2:B9\" "
        "si=\"0\">A2</f><v>1</v></c></row>"
        "<row r=\"9\"><c r=\"B9\"><f t=\"shared\" si=\"0\"/><v>1</v></c></row></sheetData>";
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    test::writeFile(path, minimalWorkbookZip(shared));
    const QByteArray before = test::readFile(path);
    const Outcome o = RankingBook(path).modify([](Sheet& s) { s.setText(2, 2, "x"); }, 0);
    // WriteFailed and not ReadFailed: the workbook itself can be read, and only the change is
    // refused.
    EXPECT_EQ(o.kind, Outcome::Kind::WriteFailed);
    EXPECT_EQ(o.path, path);
    EXPECT_EQ(test::readFile(path), before);

    // Once every cell sharing it is written, nothing is left behind and the write goes ahead.
    test::writeFile(path, minimalWorkbookZip(QByteArray(shared)
                                                 .replace("B2:B9", "B2:B3")
                                                 .replace("B9", "B3")
                                                 .replace("\"9\"", "\"3\"")));
    // Rows come first, so (2, 2) is B2 and (3, 2) is B3, which together are the whole shared range
    // B2:B3.
    EXPECT_TRUE(RankingBook(path)
                    .modify([](Sheet& s) { s.setText(2, 2, "x"), s.setText(3, 2, "y"); }, 0)
                    .ok());
}

} // namespace
} // namespace store
