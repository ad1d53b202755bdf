// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/XlsxTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <sstream>

namespace store::test {

// Builds the archive in memory and returns its bytes. The libzip buffer source starts empty and is
// filled only by zip_close, so the bytes are read back from the source after the archive is
// closed.
QByteArray makeZip(const Entries& entries) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_t* za = zip_open_from_source(src, ZIP_CREATE | ZIP_TRUNCATE, &ze);
    EXPECT_NE(za, nullptr);
    if (!za)
        return {};
    // Closing the archive gives up its hold on the source. This extra reference keeps the source
    // alive so that the finished bytes can still be read, and the zip_source_free at the end
    // releases it.
    zip_source_keep(src);
    for (const auto& [name, data] : entries) {
        // The last argument 0 leaves the data with the caller, and libzip reads it only in
        // zip_close, so `entries` must stay unchanged until then.
        zip_source_t* part = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        EXPECT_GE(zip_file_add(za, name.toUtf8().constData(), part, ZIP_FL_ENC_UTF_8), 0);
    }
    EXPECT_EQ(zip_close(za), 0);
    zip_stat_t st;
    zip_source_open(src);
    zip_source_stat(src, &st);
    QByteArray out(qsizetype(st.size), '\0');
    EXPECT_EQ(zip_source_read(src, out.data(), st.size), zip_int64_t(st.size));
    zip_source_close(src);
    zip_source_free(src);
    return out;
}

// Returns the entries in archive order with their uncompressed contents. An archive that does not
// open fails the test and gives an empty list; ZIP_CHECKCONS makes opening stricter, so
// inconsistent headers count as such a failure.
Entries unzip(const QByteArray& archive) {
    Entries out;
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src =
        zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &ze);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    EXPECT_NE(za, nullptr) << "not a sound zip archive";
    if (!za) {
        // A failed open leaves the source with the caller. After a successful one the archive owns
        // it, and zip_discard releases both.
        zip_source_free(src);
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        QByteArray data(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
        EXPECT_EQ(zip_fread(f, data.data(), st.size), zip_int64_t(st.size));
        zip_fclose(f);
        // The name points into memory of the open archive, so it is copied into a QString before
        // the discard.
        out.emplace_back(QString::fromUtf8(st.name), data);
    }
    zip_discard(za);
    return out;
}

// Unpacks the whole archive on every call and returns the first entry of that name. A missing one
// fails the test and gives a null array.
QByteArray entry(const QByteArray& archive, const QString& name) {
    for (const auto& [n, data] : unzip(archive))
        if (n == name)
            return data;
    ADD_FAILURE() << "no entry " << name.toStdString();
    return {};
}

// A file that cannot be opened fails the test without stopping it, and the caller goes on with an
// empty array.
QByteArray readFile(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Maps each path below the folder, relative to it, to its contents, so two snapshots can be
// compared whatever order the directory is listed in. Hidden and system entries are included, so
// leftover dot files show up as well.
std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Folders and files that may not be read get the same marker, which spares readFile a
        // failure on them.
        files[QDir(folder).relativeFilePath(path)] =
            info.isFile() && info.isReadable() ? readFile(path) : QByteArray("<dir>");
    }
    return files;
}

// Overwrites the file in place, or creates it. A failed assertion returns only from this function,
// so the calling test runs on. The file is closed on return, which flushes what QFile had
// buffered.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// `sheetBody` is put between the worksheet tags as it stands, so it must bring its own sheetData
// element and be escaped already. A null `sharedStrings` leaves that part out, while an empty but
// non-null one gives an empty table.
Entries minimalWorkbook(const QByteArray& sheetBody, const QByteArray& sharedStrings) {
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    Entries e = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "</Types>"},
        {"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" +
                            rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + main +
                                "\" xmlns:r=\"" + rel +
                                "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                                "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
             (sharedStrings.isNull() ? QByteArray()
                                     : "<Relationship Id=\"rId2\" Type=\"" + rel +
                                           "/sharedStrings\" Target=\"sharedStrings.xml\"/>") +
             "</Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + main + "\">" +
             sheetBody + "</worksheet>"},
    };
    // This must be the same test as for rId2 above, or the relationship would point at a missing
    // part.
    if (!sharedStrings.isNull())
        e.emplace_back("xl/sharedStrings.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + main + "\">" +
                           sharedStrings + "</sst>");
    return e;
}

QByteArray minimalWorkbookZip(const QByteArray& sheetBody, const QByteArray& sharedStrings) {
    return makeZip(minimalWorkbook(sheetBody, sharedStrings));
}

namespace {

// pugixml keeps namespace prefixes in names, so "x:row" and "row" both come out as "row". The
// result points into `name`.
const char* local(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Reads the leading capitals as a number in base 26 without a zero: "AB12" gives 1, then 1 * 26 +
// 2 = 28, and stops at the digit. Without capitals the result is 0.
int columnOf(const char* ref) {
    int col = 0;
    for (; *ref >= 'A' && *ref <= 'Z'; ++ref)
        col = col * 26 + (*ref - 'A' + 1);
    return col;
}

// Calls `f` with row, column and node for each cell in document order. Without a sheetData element
// the node stays null and `f` is never called.
template <typename F> void forEachCell(const pugi::xml_document& doc, F f) {
    pugi::xml_node sheetData;
    for (pugi::xml_node n : doc.document_element().children())
        if (std::strcmp(local(n.name()), "sheetData") == 0)
            sheetData = n;
    int row = 0;
    for (pugi::xml_node r : sheetData.children()) {
        if (std::strcmp(local(r.name()), "row") != 0)
            continue;
        // The r attribute is optional: a row without it follows the one before, so after row 5
        // comes 6.
        row = r.attribute("r") ? r.attribute("r").as_int() : row + 1;
        int col = 0;
        for (pugi::xml_node c : r.children()) {
            if (std::strcmp(local(c.name()), "c") != 0)
                continue;
            // Cells count likewise within their row: after C7, a cell without a reference is in
            // column 4.
            col = c.attribute("r") ? columnOf(c.attribute("r").value()) : col + 1;
            f(row, col, c);
        }
    }
}

} // namespace

// The node returned belongs to `doc`, so it is valid only while `doc` lives and is not loaded
// again. It is null when no cell is at `ref`, and the first one if several are.
pugi::xml_node findCell(pugi::xml_document& doc, const QByteArray& sheetXml, const QString& ref) {
    EXPECT_TRUE(doc.load_buffer(sheetXml.constData(), size_t(sheetXml.size()),
                                pugi::parse_default | pugi::parse_ws_pcdata));
    const QByteArray r = ref.toLatin1();
    const int wantCol = columnOf(r.constData());
    // Skips the letters, so "AB12" leaves "12".
    const int wantRow =
        QByteArray(r.constData() + std::strspn(r.constData(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
            .toInt();
    pugi::xml_node found;
    forEachCell(doc, [&](int row, int col, pugi::xml_node c) {
        if (!found && row == wantRow && col == wantCol)
            found = c;
    });
    return found;
}

// Lists each cell's position with its XML less the reference, so sheets compare equal whether
// positions are written out or implied.
std::vector<std::pair<std::pair<int, int>, std::string>> allCells(const QByteArray& sheetXml) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(sheetXml.constData(), size_t(sheetXml.size()),
                                pugi::parse_default | pugi::parse_ws_pcdata));
    std::vector<std::pair<std::pair<int, int>, std::string>> cells;
    forEachCell(doc, [&](int row, int col, pugi::xml_node c) {
        // The attribute is removed from a copy, leaving the tree being walked as it was.
        pugi::xml_document copy;
        pugi::xml_node n = copy.append_copy(c);
        n.remove_attribute("r");
        std::ostringstream out;
        n.print(out, "", pugi::format_raw);
        cells.push_back({{row, col}, out.str()});
    });
    return cells;
}

} // namespace store::test
