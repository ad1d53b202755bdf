// SPDX-License-Identifier: GPL-3.0-or-later
// A registration rewrites the corner cells of the active sheet and nothing else: other cells,
// the other sheet, styles, parts and relationships stay as they were.

#include "book/Corner.h"
#include "book/RankingBook.h"
#include "store/XlsxTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>

#include <set>

namespace store {
namespace {

using test::Entries;
using test::entry;
using test::readFile;

constexpr char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves twice: as the namespace bound to r: in the workbook part, and as the start of the
// relationship types, to which "/worksheet", "/styles" and the like are appended.
constexpr char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// One variant of the workbook that fixtureWorkbook builds. The test takes its expectations about
// element prefixes and the calculation chain from the same fields.
struct Fixture {
    const char* label;
    QByteArray prefix;    // element prefix used in the active sheet ("" or "x:")
    QByteArray calcChain; // <c> entries
    // True when the registration overwrites the last formula listed in the chain. The part, its
    // content type and its relationship then have to disappear together.
    bool calcChainEmptied;
};

void PrintTo(const Fixture& f, std::ostream* os) {
    *os << f.label;
}

// Two sheets, the second active and reached through an absolute target; a formula in a corner
// cell listed in the calculation chain; a row and cells without r; cells between and beyond
// the corner columns; a styled corner cell; shared strings; an extra docProps part.
Entries fixtureWorkbook(const Fixture& f) {
    const QByteArray p = f.prefix;
    // For "x:" the colon is chopped off to give xmlns:x="...", and for an empty prefix the sheet
    // declares the default namespace.
    const QByteArray ns = p.isEmpty() ? QByteArray("xmlns=\"") + kMain + "\""
                                      : "xmlns:" + p.chopped(1) + "=\"" + kMain + "\"";
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const QByteArray ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    // The order of the entries is part of the fixture: the test compares the order after saving
    // and picks the workbook, its relationships and the first sheet as before[3], [4] and [5]. In
    // the active sheet the second row has no r, so it is row 2 by position, and its first four
    // cells are A2 to D2. C2 there holds the formula A2*2 that the registration replaces. The {p}
    // and {ns} marks are filled in at the end.
    return {
        {"[Content_Types].xml",
         decl +
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" "
             "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
             ct +
             "sheet.main+xml\"/>"
             "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" +
             ct +
             "worksheet+xml\"/>"
             "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"" +
             ct +
             "worksheet+xml\"/>"
             "<Override PartName=\"/xl/styles.xml\" ContentType=\"" +
             ct +
             "styles+xml\"/>"
             "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" +
             ct +
             "sharedStrings+xml\"/>"
             "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"" +
             ct +
             "calcChain+xml\"/>"
             "<Override PartName=\"/docProps/app.xml\" "
             "ContentType=\"application/"
             "vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
             "</Types>"},
        {"_rels/.rels",
         decl +
             "<Relationships "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"" +
             kRel +
             "/officeDocument\" Target=\"/xl/workbook.xml\"/>"
             "<Relationship Id=\"rId2\" Type=\"" +
             kRel +
             "/extended-properties\" Target=\"docProps/app.xml\"/>"
             "</Relationships>"},
        {"docProps/app.xml",
         decl + "<Properties "
                "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "extended-properties\"><Application>Test</Application></Properties>"},
        {"xl/workbook.xml",
         decl + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
             "\">\n"
             "  <bookViews><workbookView xWindow=\"0\" activeTab=\"1\"/></bookViews>\n"
             "  <sheets><sheet name=\"メモ\" sheetId=\"1\" r:id=\"rId1\"/><sheet "
             "name=\"ランキング\" sheetId=\"2\" r:id=\"rId2\"/></sheets>\n"
             "  <calcPr calcId=\"191029\"/>\n</workbook>"},
        {"xl/_rels/workbook.xml.rels",
         decl +
             "<Relationships "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"" +
             kRel +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "<Relationship Id=\"rId2\" Type=\"" +
             kRel +
             "/worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>"
             "<Relationship Id=\"rId3\" Type=\"" +
             kRel +
             "/styles\" Target=\"styles.xml\"/>"
             "<Relationship Id=\"rId4\" Type=\"" +
             kRel +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
             "<Relationship Id=\"rId5\" Type=\"" +
             kRel +
             "/calcChain\" Target=\"calcChain.xml\"/>"
             "</Relationships>"},
        {"xl/worksheets/sheet1.xml",
         decl + "<worksheet xmlns=\"" + kMain +
             "\"><sheetData>"
             "<row r=\"1\"><c r=\"A1\"><f>1+1</f><v>2</v></c></row>"
             "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c><c r=\"C2\"><v>9</v></c></row>"
             "</sheetData></worksheet>"},
        {"xl/worksheets/sheet2.xml", decl + QByteArray(R"(<{p}worksheet {ns}>
<{p}dimension ref="A1:T5"/>
<{p}cols><{p}col min="7" max="7" width="20" style="1" customWidth="1"/></{p}cols>
<{p}sheetData>
<{p}row r="1"><{p}c r="A1"><{p}f>1+1</{p}f><{p}v>2</{p}v></{p}c><{p}c r="B1" t="s"><{p}v>2</{p}v></{p}c></{p}row>
<{p}row><{p}c><{p}v>1</{p}v></{p}c><{p}c t="s" s="1"><{p}v>1</{p}v></{p}c><{p}c><{p}f>A2*2</{p}f><{p}v>2</{p}v></{p}c><{p}c t="inlineStr"><{p}is><{p}t>old</{p}t></{p}is></{p}c><{p}c r="T2"><{p}v>20</{p}v></{p}c></{p}row>
<{p}row r="3" spans="1:11"><{p}c r="E3" t="s"><{p}v>0</{p}v></{p}c><{p}c r="K3"><{p}v>11</{p}v></{p}c></{p}row>
<{p}row r="5"><{p}c r="C5" t="inlineStr"><{p}is><{p}t xml:space="preserve">  </{p}t></{p}is></{p}c><{p}c r="D5" t="inlineStr"><{p}is><{p}t>a&#13;b</{p}t></{p}is></{p}c></{p}row>
</{p}sheetData>
<{p}pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>
</{p}worksheet>)")
                                                .replace("{p}", p)
                                                .replace("{ns}", ns)},
        {"xl/styles.xml",
         decl + "<styleSheet xmlns=\"" + kMain +
             "\">"
             "<fonts count=\"2\"><font><sz val=\"11\"/></font><font><b/><sz "
             "val=\"11\"/></font></fonts>"
             "<fills count=\"2\"><fill><patternFill "
             "patternType=\"none\"/></fill><fill><patternFill "
             "patternType=\"gray125\"/></fill></fills>"
             "<borders count=\"1\"><border/></borders>"
             "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
             "borderId=\"0\"/></cellStyleXfs>"
             "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
             "xfId=\"0\"/>"
             "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
             "applyFont=\"1\"><alignment horizontal=\"center\"/></xf></cellXfs>"
             "</styleSheet>"},
        {"xl/sharedStrings.xml",
         decl + "<sst xmlns=\"" + kMain +
             "\" count=\"3\" uniqueCount=\"3\"><si><t>メモ</t></si><si><t>old "
             "name</t></si><si><t>見出し</t></si></sst>"},
        {"xl/calcChain.xml",
         decl + "<calcChain xmlns=\"" + kMain + "\">" + f.calcChain + "</calcChain>"},
    };
}

// An entry without i= belongs to the sheet of the entry before it. In the first chain, C2 of sheet
// 2 goes and two A1 entries remain. In the second, C2 is the sole entry, so nothing is left and
// the whole part goes.
const Fixture kFixtures[] = {
    // The entry after the removed one has no i= and must keep sheet 2.
    {"default_namespace", "", R"(<c r="C2" i="2" l="1"/><c r="A1"/><c r="A1" i="1"/>)", false},
    {"prefixed_elements", "x:", R"(<c r="C2" i="2"/>)", true},
};

// One cell write. The same list drives the writing, the reading back and the set of positions that
// may differ afterwards.
struct Written {
    int row, col;
    // Null, not empty, marks a score: the test asks isNull(), so an empty string here would still
    // be written as text.
    QString text; // null for the score columns
    int score;
};

// Lists the name, score and comment of each place in each corner, starting at kFirstRow.
std::vector<Written> registration() {
    std::vector<Written> cells;
    for (const Corner corner : kAllCorners) {
        const Columns c = columnsOf(corner);
        for (int place = 0; place < kPlaces; ++place) {
            const int row = kFirstRow + place;
            // Corner key and place make the texts distinct, so a value that lands in the wrong
            // corner or row shows up when it is read back.
            const QString tag = QString::fromLatin1(cornerKey(corner)) + QString::number(place);
            // One name alone looks like a formula. It goes to B2, whose cell already has the bold
            // centred format 1, so the test can see how the quote prefix is combined with an
            // existing format.
            cells.push_back(
                {row, c.name, corner == Corner::Mole && place == 0 ? "=SUM(A1)" : "名前" + tag, 0});
            // The braces give a null text, which marks a number. Scores fall from 100 by one per
            // place.
            cells.push_back({row, c.score, {}, 100 - place});
            cells.push_back({row, c.comment, "コメント" + tag, 0});
        }
    }
    return cells;
}

// Parses the XML and prints it without formatting, so that two parts compare equal when they
// differ only in whitespace between elements or in the way tags are written. parse_full also keeps
// comments, processing instructions and the declaration, so losing one of these still counts as a
// difference.
QByteArray normalised(const QByteArray& xml, const char* dropAttribute = nullptr) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_full));
    // The XPath selects the elements that carry the attribute, for example "//@fullCalcOnLoad/..".
    // The result set is complete before the loop starts, so removing attributes does not disturb
    // it.
    if (dropAttribute)
        for (pugi::xpath_node n :
             doc.select_nodes((std::string("//@") + dropAttribute + "/..").c_str()))
            n.node().remove_attribute(dropAttribute);
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return QByteArray::fromStdString(out.str());
}

class RankingXlsxPreserve : public ::testing::TestWithParam<Fixture> {};

// Runs a full registration on a file, reads it back through the store, then unzips the result and
// compares part by part: first the names and the untouched bytes, then each part that was allowed
// to change.
TEST_P(RankingXlsxPreserve, RegistrationTouchesOnlyTheCornerCellsOfTheActiveSheet) {
    const Fixture& f = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    const Entries before = fixtureWorkbook(f);
    test::writeFile(path, test::makeZip(before));

    const std::vector<Written> cells = registration();
    const Outcome outcome = RankingBook(path).modify(
        [&](Sheet& s) {
            for (const Written& w : cells)
                w.text.isNull() ? s.setNumber(w.row, w.col, w.score)
                                : s.setText(w.row, w.col, w.text);
        },
        0);
    ASSERT_TRUE(outcome.ok()) << outcome.detail.toStdString();

    // Read back through the store.
    ASSERT_TRUE(RankingBook(path)
                    .read([&](const Sheet& s) {
                        for (const Written& w : cells) {
                            if (w.text.isNull()) {
                                EXPECT_EQ(s.score(w.row, w.col), w.score);
                            } else {
                                EXPECT_EQ(s.text(w.row, w.col), w.text);
                            }
                        }
                        // A2 and T2 lie outside the corner columns, in the row that has no r of
                        // its own. They are still found at row 2 after new cells went in beside
                        // them.
                        EXPECT_EQ(s.text(2, 1), "1");
                        EXPECT_EQ(s.text(2, 20), "20");
                        // The stored text has the reference &#13;. An XML parser turns a bare
                        // carriage return into a line feed, so D5 keeps its text only if the
                        // reference is written again when the sheet is saved.
                        EXPECT_EQ(s.text(5, 4), "a\rb");
                    })
                    .ok());

    const QByteArray file = readFile(path);
    const Entries after = test::unzip(file);
    // Being listed here exempts a part from the byte comparison alone; what may differ in it is
    // checked further down. The shared strings are not listed: new texts must not be added there,
    // and strings no longer used must stay.
    std::set<QString> changed = {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
                                 "xl/styles.xml", "xl/calcChain.xml", "xl/workbook.xml"};
    // With the chain gone, these two parts have to lose their mention of it, so they cannot stay
    // identical either.
    if (f.calcChainEmptied)
        changed.insert({"[Content_Types].xml", "xl/_rels/workbook.xml.rels"});

    // Same entries in the same order (less the emptied calculation chain); the untouched ones
    // byte for byte.
    std::vector<QString> namesBefore, namesAfter;
    for (const auto& [name, data] : before)
        if (!(f.calcChainEmptied && name == "xl/calcChain.xml"))
            namesBefore.push_back(name);
    for (const auto& [name, data] : after)
        namesAfter.push_back(name);
    // Comparing the lists as vectors checks order and number as well, so a part added by the save
    // fails here too.
    EXPECT_EQ(namesAfter, namesBefore);
    for (const auto& [name, data] : before) {
        if (!changed.count(name)) {
            EXPECT_EQ(entry(file, name), data) << name.toStdString();
        }
    }

    // The other sheet only loses the cached result of its formula.
    EXPECT_EQ(normalised(entry(file, "xl/worksheets/sheet1.xml")),
              normalised(QByteArray(before[5].second).replace("<v>2</v>", "")));

    // Other cells of the active sheet are unchanged, wherever they are and however they are
    // addressed, except that formulas lose their cached results; the corner cells hold string
    // or number cells without formulas.
    std::set<std::pair<int, int>> targets;
    for (const Written& w : cells)
        targets.insert({w.row, w.col});
    // Keyed by row and column, not by the r attribute, so cells with and without a reference can
    // be compared.
    std::map<std::pair<int, int>, std::string> oldCells, newCells;
    // The prefix is optional because the pattern has to match in both fixtures, as <v> and as
    // <x:v>.
    const std::regex cachedResult("<(x:)?v>[^<]*</(x:)?v>");
    for (const auto& [pos, xml] :
         test::allCells(entry(test::makeZip(before), "xl/worksheets/sheet2.xml")))
        if (!targets.count(pos))
            oldCells[pos] = xml.find("f>") == std::string::npos
                                ? xml
                                : std::regex_replace(xml, cachedResult, "");
    const QByteArray sheetXml = entry(file, "xl/worksheets/sheet2.xml");
    for (const auto& [pos, xml] : test::allCells(sheetXml)) {
        // Each corner cell found is struck off the set, so whatever remains after the loop was not
        // written. The "f>" check makes sure that the formula once in C2 is gone, not merely given
        // a new value.
        if (targets.count(pos)) {
            EXPECT_EQ(xml.find("f>"), std::string::npos) << xml;
            targets.erase(pos);
        } else {
            newCells[pos] = xml;
        }
    }
    EXPECT_TRUE(targets.empty()) << "every corner cell was written";
    EXPECT_EQ(newCells, oldCells);
    // The fixture has no row 4, so the registration has to create it between rows 3 and 5.
    EXPECT_NE(sheetXml.indexOf("<" + f.prefix + "row r=\"4\">"), -1)
        << "new row uses the sheet's prefix";
    // Row 3 came with spans="1:11", and the corner columns reach up to column 14. A span left at
    // 11 would no longer cover the cells of its row.
    EXPECT_NE(sheetXml.indexOf("spans=\"1:14\""), -1) << "span hint widened";
    // A1:T5 already encloses the cells written, which end at column 14 and row 4, so the dimension
    // has no reason to change.
    EXPECT_NE(sheetXml.indexOf("<" + f.prefix + "dimension ref=\"A1:T5\"/>"), -1);

    // The formula-looking name got a quote-prefixed copy of its bold centred format.
    const QByteArray styles = entry(file, "xl/styles.xml");
    // Cells refer to formats by position, so these two must stay first and in this order. The new
    // format has to be appended behind them.
    const QByteArray oldXfs =
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
        "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
        "applyFont=\"1\"><alignment horizontal=\"center\"/></xf>";
    EXPECT_NE(
        styles.indexOf(
            "<cellXfs count=\"3\">" + oldXfs +
            "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
            "applyFont=\"1\" quotePrefix=\"1\"><alignment horizontal=\"center\"/></xf></cellXfs>"),
        -1)
        << styles.toStdString();
    pugi::xml_document doc;
    // B2 had format 1 and now points to the copy appended at index 2.
    EXPECT_STREQ(test::findCell(doc, sheetXml, "B2").attribute("s").value(), "2");
    // G4 did not exist before, so it takes the format that the cols element gives to column 7.
    EXPECT_STREQ(test::findCell(doc, sheetXml, "G4").attribute("s").value(), "1")
        << "column format";
    // Compares the whole style part, so that fonts, fills, borders and the cell style formats are
    // covered as well as the list of cell formats.
    EXPECT_EQ(
        normalised(styles),
        normalised(entry(test::makeZip(before), "xl/styles.xml")
                       .replace("<cellXfs count=\"2\">" + oldXfs,
                                "<cellXfs count=\"3\">" + oldXfs +
                                    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" "
                                    "xfId=\"0\" applyFont=\"1\" quotePrefix=\"1\"><alignment "
                                    "horizontal=\"center\"/></xf>")));

    // The workbook only gains the request to recalculate on opening.
    const QByteArray workbook = entry(file, "xl/workbook.xml");
    // The attribute is added to the calcPr element already there, and calcId keeps its value.
    EXPECT_NE(workbook.indexOf("<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>"), -1);
    EXPECT_EQ(normalised(workbook, "fullCalcOnLoad"), normalised(before[3].second));

    if (!f.calcChainEmptied) {
        // The first A1 entry took i="2" and l="1" from the C2 entry before it. With C2 removed,
        // both have to be written on A1 itself, or the entry would lose its sheet.
        EXPECT_NE(entry(file, "xl/calcChain.xml")
                      .indexOf(R"(<c r="A1" i="2" l="1"/><c r="A1" i="1"/></calcChain>)"),
                  -1)
            << entry(file, "xl/calcChain.xml").toStdString();
    } else {
        // An override or relationship left behind would name a part that is no longer in the
        // archive.
        EXPECT_EQ(entry(file, "[Content_Types].xml").indexOf("calcChain"), -1);
        EXPECT_EQ(entry(file, "xl/_rels/workbook.xml.rels").indexOf("calcChain"), -1);
        // Only rId5 goes. The other relationships keep their ids, since the sheet list refers to
        // rId1 and rId2.
        EXPECT_EQ(normalised(entry(file, "xl/_rels/workbook.xml.rels")),
                  normalised(QByteArray(before[4].second)
                                 .replace("<Relationship Id=\"rId5\" Type=\"" + QByteArray(kRel) +
                                              "/calcChain\" Target=\"calcChain.xml\"/>",
                                          "")));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RankingXlsxPreserve, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace store
