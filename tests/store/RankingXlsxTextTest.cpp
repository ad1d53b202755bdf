// SPDX-License-Identifier: GPL-3.0-or-later
// Cell texts and numbers: what goes in comes back out, as string cells that no spreadsheet
// reads as a formula; and how stored cells of every kind read as text and score.

#include "book/RankingBook.h"
#include "xlsx/Xlsx.h"
#include "store/XlsxTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace store {
namespace {

using test::entry;
using test::readFile;

// One text written to B2 of a new workbook and read back. The expected value is given only where
// the stored text differs from the input, which here means the texts that are too long.
struct TextCase {
    const char* label;
    QString input;
    QString expected; // null: same as input
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.label;
}

// Builds a string from single UTF-16 units, so that lone surrogates, noncharacters and control
// characters can be put in as they are, without passing through a text encoding.
QString chars(std::initializer_list<char16_t> units) {
    QString s;
    for (char16_t u : units)
        s += QChar(u);
    return s;
}

// The first four rows begin with a character that calls for the quote prefix. Texts such as
// _x0041_ look like the format's own character escapes, so they have to be escaped on writing to
// come back unchanged. In the last row the emoji takes two units and brings the length to
// kMaxCellChars + 1; cutting at the limit would split the pair, so the whole emoji is dropped.
const TextCase kTexts[] = {
    {"formula", "=1+1", {}},
    {"plus", "+x", {}},
    {"minus_number", "-3", {}},
    {"at", "@a", {}},
    {"japanese", "たろう", {}},
    {"ideographic_space", chars({0x3000, u'全', 0x3000}), {}},
    {"halfwidth_katakana", "ｼｮﾎﾞｰﾝ", {}},
    {"emoji", "😀👍🏽", {}},
    {"private_use", chars({0xF8F0, u'x'}), {}},
    {"delete_char", chars({u'a', 0x7F, u'b'}), {}},
    {"controls", chars({0x01, u'\t', 0x1F, 0x0B}), {}},
    {"noncharacters", chars({0xFFFE, 0xFFFF}), {}},
    {"lone_high_surrogate", chars({u'a', 0xD83D, u'b'}), {}},
    {"lone_low_surrogate", chars({0xDE00}), {}},
    {"blanks", "  a  b  ", {}},
    {"only_blanks", "   ", {}},
    {"line_breaks", "a\r\nb\nc\rd", {}},
    {"escape_literal", "_x0041_", {}},
    {"escape_literal_lowercase", "x_x00e9_y_x005F_", {}},
    {"xml_specials", "<a & b> \"q\" 'x' ]]>", {}},
    {"empty", "", {}},
    {"too_long", QString(40000, u'a'), QString(kMaxCellChars, u'a')},
    {"too_long_at_surrogate_pair", QString(kMaxCellChars - 1, u'a') + "😀",
     QString(kMaxCellChars - 1, u'a')},
};

class RankingXlsxTextRoundTrip : public ::testing::TestWithParam<TextCase> {};

// No file exists at the path, so modify creates the workbook. The text is then checked through the
// store and in the stored XML, because a matching read alone would not show which kind of cell was
// written.
TEST_P(RankingXlsxTextRoundTrip, ComesBackAsAStringCellWithQuotePrefixWhereNeeded) {
    const TextCase& c = GetParam();
    const QString expected = c.expected.isNull() ? c.input : c.expected;
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    ASSERT_TRUE(RankingBook(path).modify([&](Sheet& s) { s.setText(2, 2, c.input); }, 0).ok());

    QString got;
    // A new RankingBook reads the file again, so the text comes from disk and not from the object
    // that wrote it.
    ASSERT_TRUE(RankingBook(path).read([&](const Sheet& s) { got = s.text(2, 2); }).ok());
    EXPECT_EQ(got, expected);

    const QByteArray file = readFile(path);
    pugi::xml_document sheet;
    const pugi::xml_node cell =
        test::findCell(sheet, entry(file, "xl/worksheets/sheet1.xml"), "B2");
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell.child("f"));
    EXPECT_STREQ(cell.attribute("t").value(), "inlineStr");

    pugi::xml_document styles;
    const QByteArray stylesXml = entry(file, "xl/styles.xml");
    ASSERT_TRUE(styles.load_buffer(stylesXml.constData(), size_t(stylesXml.size())));
    pugi::xml_node xf = styles.child("styleSheet").child("cellXfs").child("xf");
    // The s attribute is a zero-based index into cellXfs, and a missing one reads as 0. An index
    // past the end leaves xf null, which the assertion below reports.
    for (int i = cell.attribute("s").as_int(); i > 0 && xf; --i)
        xf = xf.next_sibling("xf");
    ASSERT_TRUE(xf);
    // Looks at the first character alone, so "-3" and "+x" need the prefix and "   " does not. The
    // comparison below works both ways: a prefix on any other text fails too.
    const bool looksLikeFormula =
        !expected.isEmpty() && QStringLiteral("=+-@").contains(expected[0]);
    EXPECT_EQ(xf.attribute("quotePrefix").as_bool(), looksLikeFormula);
}

INSTANTIATE_TEST_SUITE_P(Texts, RankingXlsxTextRoundTrip, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(RankingXlsxText, QuotePrefixFormatIsAddedOnceAndNumbersStayNumbers) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    RankingBook book(path);
    // Two rounds with two formula-like texts would leave five formats if each write added its own.
    // One default format and one shared quote-prefixed copy make the two expected below, also
    // after the file has been loaded again.
    for (int round = 0; round < 2; ++round)
        ASSERT_TRUE(book.modify(
                            [&](Sheet& s) {
                                s.setText(2, 2, "=a");
                                s.setText(3, 2, "-b");
                                s.setNumber(2, 3, 80);
                                s.setNumber(3, 3, -2.5);
                            },
                            0)
                        .ok());
    const QByteArray file = readFile(path);
    pugi::xml_document styles;
    const QByteArray stylesXml = entry(file, "xl/styles.xml");
    ASSERT_TRUE(styles.load_buffer(stylesXml.constData(), size_t(stylesXml.size())));
    const pugi::xml_node cellXfs = styles.child("styleSheet").child("cellXfs");
    EXPECT_EQ(std::distance(cellXfs.children("xf").begin(), cellXfs.children("xf").end()), 2);
    // The declared count has to agree with the number of xf elements, which the line above counts
    // one by one.
    EXPECT_EQ(cellXfs.attribute("count").as_int(), 2);

    const QByteArray sheetXml = entry(file, "xl/worksheets/sheet1.xml");
    pugi::xml_document doc;
    const pugi::xml_node score = test::findCell(doc, sheetXml, "C2");
    // A cell without t is a number by default in this format.
    EXPECT_FALSE(score.attribute("t")) << "a number cell";
    EXPECT_STREQ(score.child_value("v"), "80");
    EXPECT_STREQ(test::findCell(doc, sheetXml, "C3").child_value("v"), "-2.5");
}

TEST(RankingXlsxText, NewCellsAndRowsGoInNumericOrder) {
    Workbook book;
    XlsxError error;
    ASSERT_TRUE(book.load(
        test::minimalWorkbookZip(R"(<sheetData><row r="2"><c r="A2"/><c r="Z2"/><c r="AB2"/></row>)"
                                 R"(<row r="10"><c r="A10"/></row></sheetData>)"),
        &error));
    // The cells are inserted out of order on purpose. Column 27 is AA, which belongs between Z and
    // AB although it sorts before Z as text. Likewise row 9 has to go before row 10, and row 1
    // before the first stored row.
    for (const auto& [row, col] : {std::pair{2, 27}, {2, 2}, {11, 1}, {9, 1}, {1, 1}})
        book.sheet().setNumber(row, col, 1);
    QByteArray saved;
    ASSERT_TRUE(book.save(&saved, &error));
    pugi::xml_document doc;
    const QByteArray xml = entry(saved, "xl/worksheets/sheet1.xml");
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    std::string order;
    // Walks the elements in document order without sorting, so the string shows where each cell
    // was really put.
    for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row"))
        for (pugi::xml_node c : row.children("c"))
            order += std::string(c.attribute("r").value()) + ' ';
    EXPECT_EQ(order, "A1 A2 B2 Z2 AA2 AB2 A9 A10 A11 ");
}

// Stored cells of each kind, read through text() and score().
struct ReadCase {
    const char* label;
    QByteArray cell; // the <c> element at B2
    QString text;
    // The width of the type sets the range: 99999 reads as 32767 and -99999 as -32768.
    qint16 score;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.label;
}

const ReadCase kReads[] = {
    {"shared_string", R"(<c r="B2" t="s"><v>0</v></c>)", "abc", 0},
    {"shared_rich_text_without_phonetics", R"(<c r="B2" t="s"><v>1</v></c>)", "漢字です", 0},
    {"shared_string_escapes", R"(<c r="B2" t="s"><v>2</v></c>)", "a\r\nb_x0041_", 0},
    {"shared_index_out_of_range", R"(<c r="B2" t="s"><v>9</v></c>)", "", 0},
    {"inline_string", R"(<c r="B2" t="inlineStr"><is><t>x</t><r><t>y</t></r></is></c>)", "xy", 0},
    {"formula_string_result", R"(<c r="B2" t="str"><f>"1"&amp;"2"</f><v>12</v></c>)", "12", 12},
    {"score_typed_as_text", R"(<c r="B2" t="inlineStr"><is><t>120</t></is></c>)", "120", 120},
    {"text_with_number_first", R"(<c r="B2" t="inlineStr"><is><t> 12点</t></is></c>)", " 12点", 12},
    {"full_width_digits", R"(<c r="B2" t="inlineStr"><is><t>１２０</t></is></c>)", "１２０", 120},
    {"full_width_with_unit", R"(<c r="B2" t="s"><v>3</v></c>)", "１２０点", 120},
    {"full_width_minus", R"(<c r="B2" t="inlineStr"><is><t>－５</t></is></c>)", "－５", -5},
    {"minus_sign", R"(<c r="B2" t="inlineStr"><is><t>−１２</t></is></c>)", "−１２", -12},
    {"ideographic_spaces", R"(<c r="B2" t="inlineStr"><is><t>　８０　点</t></is></c>)",
     "　８０　点", 80},
    {"full_width_fraction", R"(<c r="B2" t="inlineStr"><is><t>２．５</t></is></c>)", "２．５", 2},
    {"full_and_half_width_mixed", R"(<c r="B2" t="inlineStr"><is><t>1２0</t></is></c>)", "1２0",
     120},
    {"circled_digit_is_no_digit", R"(<c r="B2" t="inlineStr"><is><t>①２</t></is></c>)", "①２", 0},
    {"text_over_the_range", R"(<c r="B2" t="inlineStr"><is><t>70000</t></is></c>)", "70000", 32767},
    {"grouping_comma", R"(<c r="B2" t="inlineStr"><is><t>1,200</t></is></c>)", "1,200", 1200},
    {"full_width_grouping_comma", R"(<c r="B2" t="inlineStr"><is><t>１，２００点</t></is></c>)",
     "１，２００点", 1200},
    {"grouping_commas_negative", R"(<c r="B2" t="inlineStr"><is><t>-1,234,5</t></is></c>)",
     "-1,234,5", -1234},
    {"grouping_over_the_range", R"(<c r="B2" t="inlineStr"><is><t>40,000</t></is></c>)", "40,000",
     32767},
    {"comma_not_grouping", R"(<c r="B2" t="inlineStr"><is><t>1,2</t></is></c>)", "1,2", 1},
    {"comma_after_four_digits", R"(<c r="B2" t="inlineStr"><is><t>1234,567</t></is></c>)",
     "1234,567", 1234},
    {"comma_before_four_digits", R"(<c r="B2" t="inlineStr"><is><t>1,2345</t></is></c>)", "1,2345",
     1},
    {"integer", R"(<c r="B2"><v>80</v></c>)", "80", 80},
    {"explicit_number_type", R"(<c r="B2" t="n"><v>-3</v></c>)", "-3", -3},
    {"half_down_to_even", R"(<c r="B2"><v>2.5</v></c>)", "2.5", 2},
    {"half_up_to_even", R"(<c r="B2"><v>3.5</v></c>)", "3.5", 4},
    {"negative_half_to_even", R"(<c r="B2"><v>-2.5</v></c>)", "-2.5", -2},
    {"near_half", R"(<c r="B2"><v>29.500001</v></c>)", "29.500001", 30},
    {"saturates_high", R"(<c r="B2"><v>99999</v></c>)", "99999", 32767},
    {"saturates_low", R"(<c r="B2"><v>-99999</v></c>)", "-99999", -32768},
    {"exponent_written_out", R"(<c r="B2"><v>1E+20</v></c>)", "100000000000000000000", 32767},
    {"small_exponent", R"(<c r="B2"><v>1.5E-3</v></c>)", "0.0015", 0},
    {"formula_number_result", R"(<c r="B2"><f>40*2</f><v>80</v></c>)", "80", 80},
    {"not_a_number", R"(<c r="B2"><v>abc</v></c>)", "abc", 0},
    {"boolean", R"(<c r="B2" t="b"><v>1</v></c>)", "TRUE", 0},
    {"boolean_false", R"(<c r="B2" t="b"><v>0</v></c>)", "FALSE", 0},
    {"error", R"(<c r="B2" t="e"><v>#N/A</v></c>)", "#N/A", 0},
    {"empty_cell", R"(<c r="B2" s="1"/>)", "", 0},
    {"no_cell", R"(<c r="C2"><v>5</v></c>)", "", 0},
    {"cell_without_reference", R"(<c r="A2"><v>1</v></c><c><v>7</v></c>)", "7", 7},
};

class RankingXlsxCellRead : public ::testing::TestWithParam<ReadCase> {};

// The text has to come back as stored, even where the score is cut, rounded or limited to the
// range.
TEST_P(RankingXlsxCellRead, TextAndScore) {
    const ReadCase& c = GetParam();
    // The cells refer to these strings by index from 0. In the second, the phonetic reading is
    // left out and the two runs are joined. In the third, _x000D_ becomes a carriage return and
    // _x005F_ an underscore, and the resulting _x0041_ must not be decoded again. Index 9 has no
    // entry and reads as empty.
    const QByteArray sst =
        "<si><t>abc</t></si>"
        "<si><r><t>漢字</t></r><rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh><r><t>です</t></r></si>"
        "<si><t>a_x000D_\nb_x005F_x0041_</t></si>"
        "<si><t>１２０点</t></si>";
    Workbook book;
    XlsxError error;
    // The fragment becomes the whole content of row 2. That lets a row of the table add a
    // neighbour: after A2, a cell without r counts as B2, whereas a lone C2 leaves B2 absent.
    ASSERT_TRUE(book.load(
        test::minimalWorkbookZip("<sheetData><row r=\"2\">" + c.cell + "</row></sheetData>", sst),
        &error))
        << error.detail.toStdString();
    EXPECT_EQ(book.sheet().text(2, 2), c.text);
    EXPECT_EQ(book.sheet().score(2, 2), c.score);
}

INSTANTIATE_TEST_SUITE_P(Cells, RankingXlsxCellRead, ::testing::ValuesIn(kReads),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace store
