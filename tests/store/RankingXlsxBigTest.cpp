// SPDX-License-Identifier: GPL-3.0-or-later
// A workbook whose sheet and shared strings span many of the chunks they are read in: cells far
// into both are read and written, new rows land in order, stale formula results go, and every
// other cell comes back as it was.

#include "store/Xlsx.h"
#include "store/XlsxTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace store {
namespace {

constexpr int kRows = 40000;     // even rows 2..80000, about 3 MB of sheet
constexpr int kStrings = 120000; // about 2.5 MB of shared strings

QByteArray bigSheetBody() {
    std::string s = "<sheetData>";
    for (int r = 2; r <= 2 * kRows; r += 2) {
        const std::string n = std::to_string(r);
        s += "<row r=\"" + n + "\"><c r=\"B" + n + "\" t=\"s\"><v>" +
             std::to_string((r * 3) % kStrings) + "</v></c><c r=\"C" + n + "\"><v>" + n +
             "</v></c>";
        if (r % 20000 == 0)
            s += "<c r=\"D" + n + "\"><f>C" + n + "*2</f><v>" + std::to_string(2 * r) + "</v></c>";
        s += "</row>";
    }
    return QByteArray::fromStdString(s + "</sheetData>");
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

} // namespace
} // namespace store
