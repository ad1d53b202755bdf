// SPDX-License-Identifier: GPL-3.0-or-later
// A workbook whose sheet and shared strings span many of the chunks they are read in: cells far
// into both are read and written, new rows land in order, stale formula results go, and every
// other cell comes back as it was.

#include "xlsx/Xlsx.h"
#include "store/XlsxTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace store {
namespace {

constexpr int kRows = 40000;     // even rows 2..80000, about 3 MB of sheet
constexpr int kStrings = 120000; // about 2.5 MB of shared strings

QByteArray bigSheetBody(const std::string& farRow = {}, const std::string& after = {}) {
    std::string s = "<sheetData>";
    for (int r = 2; r <= 2 * kRows; r += 2) {
        const std::string n = std::to_string(r);
        s += "<row r=\"" + n + "\"><c r=\"B" + n + "\" t=\"s\"><v>" +
             std::to_string((r * 3) % kStrings) + "</v></c><c r=\"C" + n + "\"><v>" + n +
             "</v></c>";
        if (r % 20000 == 0)
            s += "<c r=\"D" + n + "\"><f>C" + n + "*2</f><v>" + std::to_string(2 * r) + "</v></c>";
        s += "</row>";
        if (r == 2 * kRows - 2)
            s += farRow;
    }
    return QByteArray::fromStdString(s + "</sheetData>" + after);
}

QByteArray bigStrings() {
    std::string s;
    for (int i = 0; i < kStrings; ++i)
        s += "<si><t>文字列" + std::to_string(i) + "</t></si>";
    return QByteArray::fromStdString(s);
}

TEST(RankingXlsxBig, CellsFarIntoBigPartsAreReadAndWrittenAndTheRestKept) {
    const QByteArray before = test::minimalWorkbookZip(bigSheetBody(), bigStrings());
    const QByteArray sheetBefore = test::entry(before, "xl/worksheets/sheet1.xml");
    Workbook book;
    XlsxError error;
    ASSERT_TRUE(book.load(before, &error)) << error.detail.toStdString();
    Sheet& sheet = book.sheet();
    EXPECT_EQ(sheet.text(2, 2), "文字列6");
    EXPECT_EQ(sheet.text(79998, 2), QString("文字列%1").arg((79998 * 3) % kStrings));
    EXPECT_EQ(sheet.score(60000, 3), 32767); // saturated
    EXPECT_EQ(sheet.text(3, 2), "");

    sheet.setText(2, 2, "たろう");
    sheet.setNumber(79998, 5, 7);
    sheet.setText(40001, 2, "はなこ"); // a row the sheet does not have, between two it has
    QByteArray saved;
    ASSERT_TRUE(book.save(&saved, &error)) << error.detail.toStdString();
    const QByteArray sheetAfter = test::entry(saved, "xl/worksheets/sheet1.xml");

    // Every cell as before, but those written and the formulas' cached results.
    std::map<std::pair<int, int>, std::string> expected, after;
    for (auto& [pos, cell] : test::allCells(sheetBefore))
        expected[pos] = cell;
    for (auto& [pos, cell] : test::allCells(sheetAfter))
        after[pos] = cell;
    expected[{2, 2}] = "<c t=\"inlineStr\"><is><t xml:space=\"preserve\">たろう</t></is></c>";
    expected[{79998, 5}] = "<c><v>7</v></c>";
    expected[{40001, 2}] = "<c t=\"inlineStr\"><is><t xml:space=\"preserve\">はなこ</t></is></c>";
    for (int r = 20000; r <= 2 * kRows; r += 20000)
        expected[{r, 4}] = "<c><f>C" + std::to_string(r) + "*2</f></c>";
    EXPECT_EQ(after.size(), expected.size());
    for (const auto& [pos, cell] : expected)
        EXPECT_EQ(after[pos], cell) << pos.first << "," << pos.second;

    // Rows stay in order, the new one among them.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(sheetAfter.constData(), size_t(sheetAfter.size())));
    int previous = 0;
    for (pugi::xml_node row : doc.document_element().child("sheetData").children("row")) {
        EXPECT_GT(row.attribute("r").as_int(), previous);
        previous = row.attribute("r").as_int();
    }
    EXPECT_EQ(test::entry(saved, "xl/sharedStrings.xml"),
              test::entry(before, "xl/sharedStrings.xml"));

    Workbook again;
    ASSERT_TRUE(again.load(saved, &error)) << error.detail.toStdString();
    EXPECT_EQ(again.sheet().text(40001, 2), "はなこ");
    EXPECT_EQ(again.sheet().text(79998, 2), QString("文字列%1").arg((79998 * 3) % kStrings));
}

// Only the first rows are read, as a registration does: a formula far down still loses its
// cached result, and the workbook is still asked to recalculate.
TEST(RankingXlsxBig, AFormulaInRowsNeverReadStillLosesItsCachedResult) {
    const QByteArray before = test::minimalWorkbookZip(bigSheetBody(), bigStrings());
    Workbook book;
    XlsxError error;
    ASSERT_TRUE(book.load(before, &error)) << error.detail.toStdString();
    book.sheet().setText(2, 2, "たろう");
    QByteArray saved;
    ASSERT_TRUE(book.save(&saved, &error)) << error.detail.toStdString();
    const QByteArray sheet = test::entry(saved, "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.indexOf("<c r=\"D80000\"><f>C80000*2</f></c>"), -1);
    EXPECT_EQ(sheet.indexOf("<v>160000</v>"), -1);
    EXPECT_NE(test::entry(saved, "xl/workbook.xml").indexOf("fullCalcOnLoad=\"1\""), -1);
    Workbook again;
    ASSERT_TRUE(again.load(saved, &error)) << error.detail.toStdString();
    EXPECT_EQ(again.sheet().text(2, 2), "たろう");
}

// Damage past what was read is found when the sheet is written, or when a cell there is read:
// the save fails rather than carry it on, and nothing is read from it as if it were sound.
TEST(RankingXlsxBig, DamagePastWhatWasReadFailsTheSave) {
    const QByteArray brokenRow = bigSheetBody("<row r=\"79999\"><c><v>1</c></row>");
    // B2 names the string after the last good one, which is broken.
    QByteArray farString = bigSheetBody();
    farString.replace("<c r=\"B2\" t=\"s\"><v>6</v>",
                      "<c r=\"B2\" t=\"s\"><v>" + QByteArray::number(kStrings) + "</v>");
    const struct {
        const char* name;
        QByteArray sheetBody, strings;
        int row; // read before saving, besides row 2
    } cases[] = {
        {"a broken row far down", brokenRow, bigStrings(), 2},
        {"a broken row far down, read", brokenRow, bigStrings(), 80000},
        {"broken text after the rows", bigSheetBody({}, "<pageMargins left=\"0.7\"></x>"),
         bigStrings(), 2},
        {"a broken string far on, read", farString, bigStrings() + "<si><t>broken</si>", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workbook book;
        XlsxError error;
        ASSERT_TRUE(book.load(test::minimalWorkbookZip(c.sheetBody, c.strings), &error))
            << error.detail.toStdString();
        (void)book.sheet().text(2, 2);
        (void)book.sheet().text(c.row, 3);
        book.sheet().setNumber(3, 5, 1);
        QByteArray saved;
        EXPECT_FALSE(book.save(&saved, &error));
        EXPECT_EQ(error.kind, XlsxError::Kind::Damaged);
    }
}

} // namespace
} // namespace store
