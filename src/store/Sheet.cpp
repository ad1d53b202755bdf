// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Sheet.h"

#include "store/Numbers.h"

#include "store/SheetModel.h"
#include "store/XmlPart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace store {

namespace detail {

namespace {

// Worksheet children that follow <sheetData>, in schema order.
const char* const kAfterSheetData[] = {"sheetCalcPr",
                                       "sheetProtection",
                                       "protectedRanges",
                                       "scenarios",
                                       "autoFilter",
                                       "sortState",
                                       "dataConsolidate",
                                       "customSheetViews",
                                       "mergeCells",
                                       "phoneticPr",
                                       "conditionalFormatting",
                                       "dataValidations",
                                       "hyperlinks",
                                       "printOptions",
                                       "pageMargins",
                                       "pageSetup",
                                       "headerFooter",
                                       "rowBreaks",
                                       "colBreaks",
                                       "customProperties",
                                       "cellWatches",
                                       "ignoredErrors",
                                       "smartTags",
                                       "drawing",
                                       "legacyDrawing",
                                       "legacyDrawingHF",
                                       "drawingHF",
                                       "picture",
                                       "oleObjects",
                                       "controls",
                                       "webPublishItems",
                                       "tableParts",
                                       "extLst",
                                       nullptr};
// Stop list for inserts into a row or a cell: a new child has to go in front of an extLst, which
// the schema keeps last.
const char* const kExtLst[] = {"extLst", nullptr};

// Rows and columns count from 1. emptyCellForWrite relies on this check to turn away a position
// outside the grid.
bool validPos(int row, int col) {
    return row >= 1 && row <= kMaxRow && col >= 1 && col <= kMaxColumn;
}

// Reads a whole string as a decimal number from 1 to max. Everything else gives 0, including an
// empty string, "12a", "0" and a number that overflows int, so callers can treat 0 as "no usable
// number".
int parseInt(const char* s, int max) {
    int value = 0;
    const char* end = s + std::strlen(s);
    const auto [p, ec] = std::from_chars(s, end, value);
    if (ec != std::errc() || p != end || value < 1 || value > max)
        return 0;
    return value;
}

// XML Schema booleans have two spellings for true. A missing attribute reads as an empty string in
// pugixml and so counts as false.
bool isTrue(const char* v) {
    return std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0;
}

// Concatenated character data of an element (pugixml may split it into several nodes).
std::string nodeText(const pugi::xml_node& node) {
    std::string text;
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            text += n.value();
    return text;
}

QString fromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Column of a <c> whose reference may be missing (then it follows the previous cell).
int columnOf(const pugi::xml_node& cell, int previous) {
    // A malformed reference also comes back as 0 here and is treated like a missing one.
    const int col = columnOfRef(cell.attribute("r").value());
    return col ? col : previous + 1;
}

// A spreadsheet application may take text that starts with one of these characters for a formula
// once someone edits the cell. setText records such text as QuotedText instead of Text.
bool needsQuotePrefix(const QString& text) {
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@';
}

} // namespace

// Reads the letters as a base-26 number whose digits run from 1 to 26: for "AB12", A gives 1 and B
// makes it 1 * 26 + 2 = 28. Lower case is accepted. The result is 0 when the reference is
// unusable; only the first digit of the row is looked at, so parseCellRef has to check the rest.
int columnOfRef(const char* ref) {
    int col = 0;
    int letters = 0;
    for (; *ref; ++ref, ++letters) {
        char c = *ref;
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        // A fourth letter ends the parse, which also keeps a long run of letters from overflowing
        // col.
        if (letters == 3)
            return 0;
        col = col * 26 + (c - 'A' + 1);
    }
    // The letters must be followed directly by a digit from 1 to 9, so "A", "A0" and "$A$1" are
    // all refused. At the end of the string the terminating null fails the same test.
    if (letters == 0 || col > kMaxColumn || *ref < '1' || *ref > '9')
        return 0;
    return col;
}

// Everything after the letters must be the row number: "B7" gives row 7, column 2, while a range
// such as "B7:C9" gives nothing.
std::optional<CellPos> parseCellRef(const char* ref) {
    const int col = columnOfRef(ref);
    if (!col)
        return std::nullopt;
    while (*ref && !(*ref >= '0' && *ref <= '9'))
        ++ref;
    const int row = parseInt(ref, kMaxRow);
    if (!row)
        return std::nullopt;
    return CellPos{row, col};
}

// The reverse of columnOfRef, producing the last letter first. Column 28 gives (28 - 1) % 26 = 1,
// a B, then goes on with 27 / 26 = 1, an A, and is reversed to "AB". Subtracting 1 at each step is
// what makes column 26 a plain "Z". The column must already be valid, since the buffer holds only
// four letters.
std::string cellRef(int row, int col) {
    char letters[4];
    int n = 0;
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters[n++] = char('A' + (c - 1) % 26);
    std::string ref(letters, letters + n);
    std::reverse(ref.begin(), ref.end());
    return ref + std::to_string(row);
}

// Joins the text of a plain item and of the runs of a rich one in document order; other children,
// such as phonetic hints, are left out. Unescaping comes last, on the joined text, so an escape
// sequence split between runs is still recognised.
QString stringItemText(const pugi::xml_node& item) {
    std::string text;
    for (pugi::xml_node n = item.first_child(); n; n = n.next_sibling()) {
        if (xml::is(n, "t"))
            text += nodeText(n);
        else if (xml::is(n, "r"))
            for (pugi::xml_node t = xml::child(n, "t"); t; t = xml::nextSibling(t, "t"))
                text += nodeText(t);
    }
    return unescapeCellText(fromUtf8(text));
}

// Has to succeed before cells are looked up or written, because it finds the nodes and fills the
// row map the other methods use. A worksheet without sheetData is accepted: it has no rows, and
// rowForWrite adds the element when it is first needed.
bool SheetModel::index(XlsxError* error) {
    worksheet = doc.document_element();
    if (!xml::is(worksheet, "worksheet")) {
        *error = {XlsxError::Kind::NoWorksheet,
                  QStringLiteral("the active sheet is not a worksheet")};
        return false;
    }
    sheetData = xml::child(worksheet, "sheetData");
    rows.clear();
    int previous = 0;
    for (pugi::xml_node row = xml::child(sheetData, "row"); row;
         row = xml::nextSibling(row, "row")) {
        // A row without a usable number follows the one before it, so an unnumbered row after row
        // 3 is row 4.
        int r = parseInt(row.attribute("r").value(), kMaxRow);
        if (!r)
            r = previous + 1;
        rows.emplace(r, row); // of duplicate rows the first one counts
        previous = r;
    }
    return true;
}

pugi::xml_node SheetModel::findRow(int row) const {
    const auto it = rows.find(row);
    return it == rows.end() ? pugi::xml_node() : it->second;
}

// Walks all cells of the row until one matches, without assuming that they are sorted, because a
// cell's column can depend on its predecessor. A missing row is a null node without children, so
// it ends in the same null result as a missing cell.
pugi::xml_node SheetModel::findCell(int row, int col) const {
    const pugi::xml_node r = findRow(row);
    int previous = 0;
    for (pugi::xml_node c = xml::child(r, "c"); c; c = xml::nextSibling(c, "c")) {
        previous = columnOf(c, previous);
        if (previous == col)
            return c;
    }
    return {};
}

// Returns the existing row or creates it in its sorted place, keeping the XML and the row map in
// step. With rows 2 and 9 present, row 5 is inserted in front of row 9.
pugi::xml_node SheetModel::rowForWrite(int row) {
    if (const pugi::xml_node existing = findRow(row))
        return existing;
    if (!sheetData)
        sheetData = xml::insertChildBefore(worksheet, "sheetData", kAfterSheetData);
    // The new element repeats the namespace prefix of its parent, as an unprefixed name could fall
    // outside the spreadsheet namespace.
    const std::string name = xml::prefixOf(sheetData) + "row";
    // The row itself is not in the map at this point, so this is the nearest row with a higher
    // number. The parent is compared because pugixml does not insert before a node that belongs to
    // another parent.
    const auto next = rows.upper_bound(row);
    pugi::xml_node node = next != rows.end() && next->second.parent() == sheetData
                              ? sheetData.insert_child_before(name.c_str(), next->second)
                              : sheetData.append_child(name.c_str());
    node.append_attribute("r") = row;
    rows.emplace(row, node);
    return node;
}

// A new cell takes the row's style if the row has one, else its column's, as a spreadsheet
// application does when someone types into an empty cell.
int SheetModel::newCellStyle(const pugi::xml_node& row, int col) const {
    // The row's style index applies only when customFormat is set; without that flag the columns
    // decide.
    if (isTrue(row.attribute("customFormat").value()))
        return row.attribute("s").as_int();
    // The first col range that covers the column decides, even if it names no style. Style 0 is
    // the default, and cellForWrite then leaves the attribute out.
    for (pugi::xml_node cols = xml::child(worksheet, "cols"); cols;
         cols = xml::nextSibling(cols, "cols"))
        for (pugi::xml_node c = xml::child(cols, "col"); c; c = xml::nextSibling(c, "col"))
            if (c.attribute("min").as_int() <= col && col <= c.attribute("max").as_int())
                return c.attribute("style").as_int();
    return 0;
}

// An existing cell is returned untouched, with its style and its old value; emptyCellForWrite
// clears the value afterwards. A new cell is inserted in column order.
pugi::xml_node SheetModel::cellForWrite(int row, int col) {
    if (!worksheet)
        return {};
    pugi::xml_node r = rowForWrite(row);
    pugi::xml_node last, after;
    int previous = 0;
    for (pugi::xml_node c = xml::child(r, "c"); c; c = xml::nextSibling(c, "c")) {
        previous = columnOf(c, previous);
        if (previous == col)
            return c;
        // Remembers the first cell to the right as the insertion point but keeps looking, since
        // the wanted cell may still turn up later in an unsorted row.
        if (previous > col && !after)
            after = c;
        last = c;
    }
    // A cell without a reference directly follows its predecessor, so there is never a gap
    // in front of one: inserting with an explicit reference cannot shift any other cell.
    const std::string name = xml::prefixOf(r) + "c";
    // With cells in B and D, a new C goes before D and a new F goes after D. In a row without
    // cells the new one still has to precede an extLst.
    pugi::xml_node cell = after  ? r.insert_child_before(name.c_str(), after)
                          : last ? r.insert_child_after(name.c_str(), last)
                                 : xml::insertChildBefore(r, "c", kExtLst);
    cell.append_attribute("r") = cellRef(row, col).c_str();
    if (const int style = newCellStyle(r, col))
        cell.append_attribute("s") = style;

    // Keep the row's optional span hint true.
    if (pugi::xml_attribute spans = r.attribute("spans")) {
        int lo = 0, hi = 0;
        const std::string value = spans.value();
        const size_t colon = value.find(':');
        if (colon != std::string::npos && value.find(' ') == std::string::npos) {
            lo = parseInt(value.substr(0, colon).c_str(), kMaxColumn);
            hi = parseInt(value.substr(colon + 1).c_str(), kMaxColumn);
        }
        // A new cell in column 7 turns "2:5" into "2:7". A value with several ranges, or one that
        // does not parse, leaves lo and hi at 0 or out of order, and the attribute is dropped: no
        // hint is better than a wrong one.
        if (lo && hi && lo <= hi)
            spans = (std::to_string(std::min(lo, col)) + ':' + std::to_string(std::max(hi, col)))
                        .c_str();
        else
            r.remove_attribute(spans);
    }
    return cell;
}

// Removes the formula, the value and the type but keeps the style, the reference and any extLst,
// so the cell looks the same when it is filled again.
void SheetModel::clearValue(pugi::xml_node cell, int row, int col) {
    for (pugi::xml_node n = cell.first_child(); n;) {
        // The next sibling is fetched first because removing n destroys the node.
        const pugi::xml_node next = n.next_sibling();
        if (xml::is(n, "f")) {
            removedFormulas.insert({row, col});
            // In a group of cells sharing a formula, the one with a ref attribute holds the
            // definition and the others only point to it by the si index. Removing it affects the
            // whole group, so that index is recorded separately.
            if (std::strcmp(n.attribute("t").value(), "shared") == 0 && n.attribute("ref"))
                removedSharedMasters.insert(n.attribute("si").value());
            cell.remove_child(n);
        } else if (xml::is(n, "v") || xml::is(n, "is")) {
            cell.remove_child(n);
        }
        n = next;
    }
    // cm and vm point at cell and value metadata (array formulas, rich values) of the old value.
    for (const char* a : {"t", "cm", "vm"})
        cell.remove_attribute(a);
    modified = true;
}

// Does not look for an older child of the same name; clearValue must have run first, or the cell
// would end up with two values.
pugi::xml_node SheetModel::addValueChild(pugi::xml_node cell, const char* local) {
    return xml::insertChildBefore(cell, local, kExtLst);
}

// Gives the cell's content as a string according to its type attribute. A missing cell gives an
// empty string.
QString SheetModel::text(int row, int col) const {
    const pugi::xml_node c = findCell(row, col);
    if (!c)
        return {};
    const char* t = c.attribute("t").value();
    if (std::strcmp(t, "inlineStr") == 0)
        return stringItemText(xml::child(c, "is"));
    const std::string v = nodeText(xml::child(c, "v"));
    if (std::strcmp(t, "s") == 0) {
        // The index is parsed as a floating-point number, so it must be checked to be whole and
        // within the table before the conversion to size_t. With three shared strings, "2" gives
        // the last one, while "3", "-1" and "1.5" give an empty string.
        const auto index = parseCellNumber(v);
        if (!index || *index < 0 || *index >= double(sharedStrings.size()) ||
            *index != std::floor(*index))
            return {};
        return stringItemText(sharedStrings[size_t(*index)]);
    }
    if (std::strcmp(t, "str") == 0)
        return unescapeCellText(fromUtf8(v));
    if (std::strcmp(t, "b") == 0) {
        if (v.empty())
            return {};
        const auto b = parseCellNumber(v);
        // Any number other than zero counts as true, as does the word "true"; all other content
        // reads as FALSE.
        return (b && *b != 0) || v == "true" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    if (*t && std::strcmp(t, "n") != 0) // "e" (error), "d" (date) and anything unknown: as stored
        return fromUtf8(v);
    if (const auto value = parseCellNumber(v))
        return str(*value);
    return fromUtf8(v);
}

// A missing cell has an empty type and is therefore not text.
bool SheetModel::isText(int row, int col) const {
    const char* t = findCell(row, col).attribute("t").value();
    return std::strcmp(t, "s") == 0 || std::strcmp(t, "inlineStr") == 0 ||
           std::strcmp(t, "str") == 0;
}

// Only cells without a type or with type "n" count as numbers. Booleans, dates, errors and digits
// stored as text give no value, even where text() shows something that looks like one.
std::optional<double> SheetModel::number(int row, int col) const {
    const pugi::xml_node c = findCell(row, col);
    if (!c)
        return std::nullopt;
    const char* t = c.attribute("t").value();
    if (*t && std::strcmp(t, "n") != 0)
        return std::nullopt;
    return parseCellNumber(nodeText(xml::child(c, "v")));
}

// Common first step of both setters. The null node returned for a position outside the grid makes
// them return without changing anything.
pugi::xml_node SheetModel::emptyCellForWrite(int row, int col) {
    if (!validPos(row, col))
        return {};
    pugi::xml_node cell = cellForWrite(row, col);
    if (cell)
        clearValue(cell, row, col);
    return cell;
}

// Stores the text in the cell itself as an inline string, so the shared string table needs no new
// entry.
void SheetModel::setText(int row, int col, const QString& text) {
    pugi::xml_node cell = emptyCellForWrite(row, col);
    if (!cell)
        return;
    // Truncation comes before escaping; the other way round, the cut could fall inside an escape
    // sequence.
    const QString stored = truncateCellText(text);
    cell.append_attribute("t") = "inlineStr";
    pugi::xml_node is = addValueChild(cell, "is");
    pugi::xml_node t = is.append_child((xml::prefixOf(is) + "t").c_str());
    // Without this attribute a reader may drop spaces at the start or end of the text.
    t.append_attribute("xml:space") = "preserve";
    t.append_child(pugi::node_pcdata).set_value(escapeCellText(stored).toUtf8().constData());
    // Keyed by position, so a second write to the same cell replaces the first record.
    writes[{row, col}] = {cell, needsQuotePrefix(stored) ? WriteKind::QuotedText : WriteKind::Text};
}

void SheetModel::setNumber(int row, int col, double value) {
    pugi::xml_node cell = emptyCellForWrite(row, col);
    if (!cell)
        return;
    // clearValue has already removed the type attribute, and a cell without one is a number.
    pugi::xml_node v = addValueChild(cell, "v");
    if (std::isfinite(value)) {
        v.append_child(pugi::node_pcdata).set_value(cellNumberText(value).c_str());
    } else {
        // The file format has no notation for infinity or NaN, so the cell becomes an error value.
        // number() then finds no number in it, and text() shows "#NUM!".
        cell.append_attribute("t") = "e";
        v.append_child(pugi::node_pcdata).set_value("#NUM!");
    }
    writes[{row, col}] = {cell, WriteKind::Number};
}

} // namespace detail

QString Sheet::text(int row, int col) const {
    return m_.text(row, col);
}

// A cell that holds neither a number nor text, such as an empty one, a boolean or an error, scores
// 0.
qint16 Sheet::score(int row, int col) const {
    if (const auto value = m_.number(row, col))
        return toInt16(*value);
    // A score typed or imported as text reads as the number it spells, as a caption would,
    // also when it was typed in full-width digits.
    return m_.isText(row, col) ? int16Of(foldToAscii(m_.text(row, col))) : qint16(0);
}

std::optional<double> Sheet::number(int row, int col) const {
    return m_.number(row, col);
}

// A position outside the grid is ignored without any sign to the caller; the same goes for
// setNumber.
void Sheet::setText(int row, int col, const QString& text) {
    m_.setText(row, col, text);
}

void Sheet::setNumber(int row, int col, double value) {
    m_.setNumber(row, col, value);
}

} // namespace store
