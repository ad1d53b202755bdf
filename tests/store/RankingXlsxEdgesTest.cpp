// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook format at its edges: entries whose names differ only in case, formulas whose
// cached results go stale once cells change, and temporary files beside the longest names.

#include "book/RankingBook.h"
#include "os/AtomicFile.h"
#include "store/XlsxTestSupport.h"
#include "xlsx/Xlsx.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace store {
namespace {

using test::Entries;
using test::entry;

// --- Names that differ only in case -----------------------------------------------------------

struct AmbiguousCase {
    // Also used as the suffix of the gtest case name, so it has to be unique within the table and
    // hold letters, digits and underscores alone.
    const char* label;
    QString extra; // an entry added to a sound workbook
    // When true, loading fails with AmbiguousParts and a modification must leave the file on disk
    // byte for byte as it was.
    bool refused;
};

// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// the type. Without it a failure would show the struct as raw bytes.
void PrintTo(const AmbiguousCase& c, std::ostream* os) {
    *os << c.label;
}

// The first three rows differ from a part of the minimal workbook in the case of one letter or of
// a folder name. The last row is the control: sheet10.xml merely begins like sheet1.xml, so an
// additional worksheet entry by itself is no reason to refuse.
const AmbiguousCase kAmbiguous[] = {
    {"sheet_in_other_case", "xl/worksheets/Sheet1.xml", true},
    {"folder_in_other_case", "XL/worksheets/sheet1.xml", true},
    {"workbook_in_other_case", "xl/Workbook.xml", true},
    {"different_name", "xl/worksheets/sheet10.xml", false},
};

class RankingXlsxAmbiguous : public ::testing::TestWithParam<AmbiguousCase> {};

// The same archive goes through both ways in: Workbook::load on the bytes in memory, then
// RankingBook::modify on a file. Both have to reach the same verdict.
TEST_P(RankingXlsxAmbiguous, NamesDifferingOnlyInCaseAreRefusedBeforeAnythingIsWritten) {
    const AmbiguousCase& c = GetParam();
    Entries entries = test::minimalWorkbook("<sheetData/>");
    // The extra entry holds a well-formed empty worksheet under whatever name the row gives, and
    // comes after the entries of the sound workbook. The rows therefore differ in nothing but the
    // name.
    entries.emplace_back(c.extra, "<worksheet xmlns=\"http://schemas.openxmlformats.org/"
                                  "spreadsheetml/2006/main\"><sheetData/></worksheet>");
    const QByteArray archive = test::makeZip(entries);

    Workbook book;
    XlsxError error;
    EXPECT_EQ(!book.load(archive, &error), c.refused);
    if (c.refused) {
        EXPECT_EQ(error.kind, XlsxError::Kind::AmbiguousParts);
        // The detail has to quote the added entry in its own spelling, so a message that
        // lowercases the name would fail here.
        EXPECT_TRUE(error.detail.contains(c.extra)) << error.detail.toStdString();
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    test::writeFile(path, archive);
    const Outcome o = RankingBook(path).modify([](Sheet& s) { s.setText(2, 2, "たろう"); }, 0);
    EXPECT_EQ(o.ok(), !c.refused) << o.detail.toStdString();
    EXPECT_EQ(o.reason, c.refused ? Reason::AmbiguousParts : Reason::None);
    if (c.refused) {
        // Comparing the archive bytes, not the parsed content, also catches a rewrite that would
        // leave the cells equal.
        EXPECT_EQ(test::readFile(path), archive);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, RankingXlsxAmbiguous, ::testing::ValuesIn(kAmbiguous),
                         [](const auto& info) { return std::string(info.param.label); });

// --- Formulas recalculate -----------------------------------------------------------------

// The ranking sheet with a sum and a joined name over the ranking cells, a second sheet with a
// maximum over them, a third without formulas.
Entries formulaWorkbook() {
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The cached values fit the cells: P2 is 100 + 90 + 70 = 260 and Q4 is 70 * 2 = 140. Q4 and Q5
    // share formula 0: Q4 carries its text and range, while Q5 has an empty f element that refers
    // to it by si, with 0 cached because C5 is empty.
    Entries e = test::minimalWorkbook(
        "<sheetData><row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>はなこ</t></is></c>"
        "<c r=\"C2\"><v>100</v></c><c r=\"P2\"><f>SUM(C2:C4)</f><v>260</v></c></row>"
        "<row r=\"3\"><c r=\"C3\"><v>90</v></c>"
        "<c r=\"P3\" t=\"str\"><f>B2&amp;\"さん\"</f><v>はなこさん</v></c></row>"
        "<row r=\"4\"><c r=\"C4\"><v>70</v></c><c r=\"Q4\"><f t=\"shared\" ref=\"Q4:Q5\" "
        "si=\"0\">C4*2</f><v>140</v></c></row>"
        "<row r=\"5\"><c r=\"Q5\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row></sheetData>");
    // Edits the two parts in place before anything is appended to the list. The ids rId8 and rId9
    // must agree between the sheet list and the relationships. One target is relative and the
    // other absolute, so both forms have to resolve to a part under xl/worksheets.
    for (auto& [name, data] : e) {
        if (name == "xl/workbook.xml")
            data.replace("</sheets>",
                         "<sheet name=\"集計\" sheetId=\"2\" r:id=\"rId8\"/>"
                         "<sheet name=\"メモ\" sheetId=\"3\" r:id=\"rId9\"/></sheets>");
        if (name == "xl/_rels/workbook.xml.rels")
            data.replace("</Relationships>",
                         "<Relationship Id=\"rId8\" Type=\"" + rel +
                             "/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
                             "<Relationship Id=\"rId9\" Type=\"" +
                             rel +
                             "/worksheet\" Target=\"/xl/worksheets/sheet3.xml\"/>"
                             "</Relationships>");
    }
    // A1 depends on cells of another sheet, so its cached 100 goes stale although nothing in this
    // part is edited. B1 is a plain number that has to keep its value.
    e.emplace_back("xl/worksheets/sheet2.xml",
                   "<worksheet xmlns=\"" + main +
                       "\"><sheetData><row r=\"1\"><c r=\"A1\"><f>MAX(S!C2:C4)</f><v>100</v></c>"
                       "<c r=\"B1\"><v>7</v></c></row></sheetData></worksheet>");
    // The text decodes to "f>", which resembles the end of a formula tag without being one. This
    // entry must stay last, because the test fetches it with before.back().
    e.emplace_back("xl/worksheets/sheet3.xml",
                   "<worksheet xmlns=\"" + main +
                       "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>f&gt;</t>"
                       "</is></c></row></sheetData></worksheet>");
    return e;
}

TEST(RankingXlsxFormulas, ChangedCellsDropEveryCachedFormulaResultSoThatSpreadsheetsRecalculate) {
    const Entries before = formulaWorkbook();
    Workbook book;
    XlsxError error;
    ASSERT_TRUE(book.load(test::makeZip(before), &error)) << error.detail.toStdString();
    // Rows and columns count from 1, so these calls change B2 and C2. With C2 at 200 the sum in P2
    // would be 360, which makes the cached 260 wrong.
    book.sheet().setText(2, 2, "たろう");
    book.sheet().setNumber(2, 3, 200);
    QByteArray saved;
    ASSERT_TRUE(book.save(&saved, &error)) << error.detail.toStdString();

    // Formula cells lose the v element and keep the rest, including t="str" on P3 and the shared
    // formula attributes. C3 and B1 have no formula, so their v is the value itself and has to
    // survive.
    const struct {
        const char* part;
        const char* ref;
        const char* cell; // the whole <c> after the save, r= left out
    } kCells[] = {
        {"xl/worksheets/sheet1.xml", "P2", "<c><f>SUM(C2:C4)</f></c>"},
        {"xl/worksheets/sheet1.xml", "P3", "<c t=\"str\"><f>B2&amp;\"さん\"</f></c>"},
        {"xl/worksheets/sheet1.xml", "Q4",
         "<c><f t=\"shared\" ref=\"Q4:Q5\" si=\"0\">C4*2</f></c>"},
        {"xl/worksheets/sheet1.xml", "Q5", "<c><f t=\"shared\" si=\"0\"/></c>"},
        {"xl/worksheets/sheet1.xml", "C3", "<c><v>90</v></c>"},
        {"xl/worksheets/sheet2.xml", "A1", "<c><f>MAX(S!C2:C4)</f></c>"},
        {"xl/worksheets/sheet2.xml", "B1", "<c><v>7</v></c>"},
    };
    for (const auto& c : kCells) {
        SCOPED_TRACE(std::string(c.part) + " " + c.ref);
        pugi::xml_document doc;
        // The node belongs to doc, which therefore has to live until the cell has been printed.
        pugi::xml_node cell = test::findCell(doc, entry(saved, c.part), c.ref);
        cell.remove_attribute("r");
        // Raw format adds no indentation or line breaks, so the printed element can be compared as
        // one exact string.
        std::ostringstream out;
        cell.print(out, "", pugi::format_raw);
        EXPECT_EQ(out.str(), c.cell);
    }
    // A sheet without formulas is copied as it was; the workbook asks for a recalculation.
    EXPECT_EQ(entry(saved, "xl/worksheets/sheet3.xml"), before.back().second);
    EXPECT_NE(entry(saved, "xl/workbook.xml").indexOf("fullCalcOnLoad=\"1\""), -1);
}

// The counterpart to the test above: a cell changes, but no formula depends on it, so the workbook
// part has to come out byte for byte unchanged. Index 2 is the position of xl/workbook.xml in the
// minimal workbook and has to follow any reordering there.
TEST(RankingXlsxFormulas, AWorkbookWithoutFormulasIsNotAskedToRecalculate) {
    Workbook book;
    XlsxError error;
    ASSERT_TRUE(book.load(test::minimalWorkbookZip("<sheetData/>"), &error));
    book.sheet().setNumber(2, 3, 200);
    QByteArray saved;
    ASSERT_TRUE(book.save(&saved, &error));
    EXPECT_EQ(entry(saved, "xl/workbook.xml"), test::minimalWorkbook("<sheetData/>")[2].second);
}

// --- Temporary files beside the longest names ---------------------------------------------

QString nameOfBytes(int bytes) {
    // Katakana take three bytes each in UTF-8; the rest is ASCII up to the length.
    QString name = QString(bytes / 3 - 2, QChar(u'ラ'));
    // Five bytes are kept back for ".xlsx". For 12 bytes, 12 / 3 - 2 gives two katakana (6 bytes),
    // one x makes 7, and the extension makes 12. The katakana leave room for one to three x, so
    // the exact length is reached for each remainder of the division by 3.
    while (QFile::encodeName(name).size() < bytes - 5)
        name += u'x';
    return name + ".xlsx";
}

class AtomicFileLongNames : public ::testing::TestWithParam<int> {};

TEST_P(AtomicFileLongNames, TemporaryNamesFitBesideAnyNameTheFileSystemTakes) {
    const int bytes = GetParam();
    QTemporaryDir dir;
    const QString target = dir.filePath(nameOfBytes(bytes));
    ASSERT_EQ(QFile::encodeName(QFileInfo(target).fileName()).size(), bytes);
    // The limit is asked of the directory's own file system, so the expectations below follow it
    // and do not assume 255.
    const long max = ::pathconf(QFile::encodeName(dir.path()).constData(), _PC_NAME_MAX);

    const QByteArray prefix = AtomicFile::tempPrefix(target);
    // The prefix is a full path, so the directory is cut off before measuring. The suffix stands
    // for a 12-character tag and six random characters, the same lengths as "holdertag123" and
    // "Ab3dE9" below. With a limit of 255 that leaves 237 bytes for the prefix.
    const QByteArray tempName = prefix.mid(prefix.lastIndexOf('/') + 1) + "TTTTTTTTTTTTXXXXXX";
    EXPECT_LE(tempName.size(), max);
    EXPECT_TRUE(tempName.startsWith(".ララ")) << "recognisably the workbook's";
    EXPECT_TRUE(QString::fromUtf8(tempName).isValidUtf16());

    AtomicFile file(target);
    const bool written = file.write("contents", std::nullopt) && file.commit();
    if (bytes <= max) {
        EXPECT_TRUE(written) << file.errorText().toStdString();
        EXPECT_EQ(test::readFile(target), "contents");
    } else {
        // The temporary name is shortened to fit, so writing still succeeds for a name that is too
        // long. The failure comes when the finished file is renamed to the target.
        EXPECT_FALSE(written);
        EXPECT_EQ(file.failedStep(), AtomicFile::Step::Rename);
        EXPECT_EQ(file.error(), ENAMETOOLONG);
    }

    // Leftovers of killed saves (of this version, tagged, and of earlier ones) and of writers
    // that lost the lock go; the holder's own file, the workbook and anything else stay.
    const QByteArray own = prefix + "holdertag123" + "Ab3dE9";
    // The first name has six random characters and no tag, the second carries a tag other than the
    // holder's.
    const QByteArray leftovers[] = {prefix + "Ab3dE9", prefix + "othertag4567" + "Zz9Yy8"};
    // Has the same shape in the same directory but belongs to another workbook, so a match on the
    // ending alone would wrongly delete it.
    const QByteArray other = QFile::encodeName(dir.filePath(".other.xlsx.Ab3dE9"));
    for (const QByteArray& name : {own, leftovers[0], leftovers[1], other})
        ::close(::open(name.constData(), O_CREAT | O_WRONLY, 0600));
    AtomicFile::removeLeftovers(target, "holdertag123");
    for (const QByteArray& name : leftovers)
        EXPECT_NE(::access(name.constData(), F_OK), 0) << name.toStdString();
    EXPECT_EQ(::access(own.constData(), F_OK), 0);
    EXPECT_EQ(::access(other.constData(), F_OK), 0);
    // Clearing up must not touch the workbook, which exists only if the commit above went through.
    EXPECT_EQ(QFileInfo::exists(target), bytes <= max);
}

// The lengths sit around the limits. In the form of .other.xlsx.Ab3dE9, two dots and six
// characters add 8 bytes, so 247 gives exactly 255 and 248 is the first to exceed it. 255 and 256
// are the last fitting and first failing target names where the limit is 255.
INSTANTIATE_TEST_SUITE_P(NameBytes, AtomicFileLongNames,
                         ::testing::Values(12, 200, 247, 248, 249, 255, 256),
                         [](const auto& info) { return std::to_string(info.param) + "bytes"; });

TEST(AtomicFileLongNames, TwoLongNamesWithTheSameStartHaveTheirOwnTemporaryNames) {
    QTemporaryDir dir;
    // The names differ in one letter, the last before the extension, at byte 245 of 250. That lies
    // beyond the part of the name a shortened prefix has room for, so cutting the name off would
    // give both the same prefix.
    const QString a = dir.filePath(nameOfBytes(250)), b = a.chopped(6) + "y.xlsx";
    EXPECT_NE(AtomicFile::tempPrefix(a), AtomicFile::tempPrefix(b));
}

} // namespace
} // namespace store
