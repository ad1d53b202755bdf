// SPDX-License-Identifier: GPL-3.0-or-later
#include "xlsx/Sheet.h"

#include "text/Numbers.h"

#include "xlsx/SheetModel.h"
#include "xlsx/XmlPart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace store {

using text::int16Of;
using text::str;
using text::toInt16;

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
// In cells and rows the extension list has to stay last, so new children are inserted before it.
const char* const kExtLst[] = {"extLst", nullptr};

bool validPos(int row, int col) {
    return row >= 1 && row <= kMaxRow && col >= 1 && col <= kMaxColumn;
}

// Reads a whole string as a number from 1 to max. As 0 is not a valid result, it stands for every
// failure: empty text, trailing characters as in "12x", overflow or a value out of range.
int parseInt(const char* s, int max) {
    int value = 0;
    const char* end = s + std::strlen(s);
    const auto [p, ec] = std::from_chars(s, end, value);
    if (ec != std::errc() || p != end || value < 1 || value > max)
        return 0;
    return value;
}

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
    // Callers start with previous = 0, so a row of cells without references counts 1, 2, 3 and so
    // on; a malformed reference is treated like a missing one.
    const int col = columnOfRef(cell.attribute("r").value());
    return col ? col : previous + 1;
}

// Text that begins like a formula is marked by setText() as WriteKind::QuotedText instead of
// WriteKind::Text.
bool needsQuotePrefix(const QString& text) {
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@';
}

} // namespace

// Reads the letters as a number in base 26 with digits 1 to 26: "AB12" gives A = 1, then 1 * 26 +
// 2 = 28. Lower case counts too. The result is 0 when there are no letters, more than three, or a
// column past kMaxColumn.
int columnOfRef(const char* ref) {
    int col = 0;
    int letters = 0;
    for (; *ref; ++ref, ++letters) {
        char c = *ref;
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        if (letters == 3)
            return 0;
        col = col * 26 + (c - 'A' + 1);
    }
    // The letters must be followed directly by a row number without a leading zero, so "A", "A0"
    // and "A$1" are all refused.
    if (letters == 0 || col > kMaxColumn || *ref < '1' || *ref > '9')
        return 0;
    return col;
}

std::optional<CellPos> parseCellRef(const char* ref) {
    const int col = columnOfRef(ref);
    if (!col)
        return std::nullopt;
    // columnOfRef() has made sure that the letters are followed by a digit, so this stops at the
    // row number.
    while (*ref && !(*ref >= '0' && *ref <= '9'))
        ++ref;
    // The rest of the string has to be the row number and nothing else, which refuses a range such
    // as "A1:B2".
    const int row = parseInt(ref, kMaxRow);
    if (!row)
        return std::nullopt;
    return CellPos{row, col};
}

// The reverse of columnOfRef(), last letter first: 28 gives (28 - 1) % 26 = 1, "B", then (28 - 1)
// / 26 = 1 gives "A", and turning them round makes "AB". The subtraction is needed because there
// is no zero digit: 26 is "Z", not "A" and something. The buffer takes four letters, so col must
// stay within that.
std::string cellRef(int row, int col) {
    char letters[4];
    int n = 0;
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters[n++] = char('A' + (c - 1) % 26);
    std::string ref(letters, letters + n);
    std::reverse(ref.begin(), ref.end());
    return ref + std::to_string(row);
}

// Joins the text of plain <t> children and of the <t> elements inside rich text runs. Other
// children, such as phonetic readings, are passed over, so they do not end up in the cell's text.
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

namespace {

constexpr char kRowsMark[] = "wakumoko rows";

// A cheap look for a formula element in a run of text, so that runs without formulas are never
// parsed.
bool mayHoldFormulas(std::string_view text) {
    // Matches "<f>", "<f/>" and prefixed forms such as "<x:f ". Ordinary text like "a:f b" matches
    // too, which costs a needless parse and nothing more, since dropCachedResults() then decides
    // by the tree.
    for (size_t at = text.find('f'); at != std::string_view::npos; at = text.find('f', at + 1)) {
        const char before = at > 0 ? text[at - 1] : 0;
        const char after = at + 1 < text.size() ? text[at + 1] : 0;
        if ((before == '<' || before == ':') && (after == '>' || after == ' ' || after == '/' ||
                                                 after == '\t' || after == '\n' || after == '\r'))
            return true;
    }
    return false;
}

} // namespace

// Edits the row in place. The result says whether the row holds a formula, not whether a value was
// removed, so a second pass over the same tree, first to learn the size and then to write, gives
// the same answer.
bool dropCachedResults(pugi::xml_node row) {
    bool anyFormula = false;
    for (pugi::xml_node c = xml::child(row, "c"); c; c = xml::nextSibling(c, "c")) {
        if (!xml::child(c, "f"))
            continue;
        anyFormula = true;
        while (const pugi::xml_node v = xml::child(c, "v"))
            c.remove_child(v);
    }
    return anyFormula;
}

// --- Lists read as streams ---------------------------------------------------------------------

namespace {

// A row without a usable number follows the one before it. indexRows() and SheetWriter both count
// this way, so they agree on the number of each row.
int rowNumberOf(std::string_view startTag, int previous) {
    const std::string r(xml::tagAttribute(startTag, "r"));
    const int number = parseInt(r.c_str(), kMaxRow);
    return number ? number : previous + 1;
}

} // namespace

// Streams the part once and splits it: text outside the list goes to the skeleton, items are
// gathered into chunks that are parsed as a check and then dropped. The first chunk stays in
// memory as text, so that fetch() can serve its items without reading the part again. With
// firstChunkOnly the reading ends once that chunk is full, and complete_ stays false.
bool StreamedList::load(zip::Reader& zip, int index, const QString& name, bool firstChunkOnly,
                        std::string* skeleton, const std::function<void(std::string_view)>& onItem,
                        const std::function<void(pugi::xml_node)>& onChunk, XlsxError* error) {
    zip_ = &zip;
    index_ = index;
    name_ = name;
    count_ = 0;
    complete_ = false;
    firstChunk_.clear();
    firstItems_.clear();
    skeleton->clear();
    std::string chunk;
    bool first = true;
    // Checks the chunk gathered so far; the first one is kept.
    const auto check = [&] {
        pugi::xml_document doc;
        if (!xml::parseChunk(chunk, doc, name, error))
            return false;
        if (onChunk)
            onChunk(doc.document_element());
        if (first)
            firstChunk_ = chunk;
        first = false;
        chunk.clear();
        return true;
    };
    bool damaged = false;
    xml::ListReader list = reader();
    list.outside = [&](std::string_view text) {
        skeleton->append(text);
        return true;
    };
    list.between = [&](std::string_view text) {
        chunk.append(text);
        return true;
    };
    list.item = [&](std::string_view text, std::string_view tag) {
        // The chunk's size before appending is the item's offset in it. Text between items is in
        // the chunk as well, so offsets cannot be summed from the item sizes.
        if (first)
            firstItems_.emplace_back(std::uint32_t(chunk.size()), std::uint32_t(text.size()));
        chunk.append(text);
        ++count_;
        if (onItem)
            onItem(tag);
        if (chunk.size() < kChunkBytes)
            return true;
        // Returning false stops the reader both for a damaged chunk and for a wanted stop after
        // the first one; the flag tells the two apart once the stream returns.
        damaged = !check();
        return !damaged && !firstChunkOnly;
    };
    textSize_ = 0;
    const bool read = zip.stream(
        index,
        [&](std::string_view piece, bool last, XlsxError* e) {
            textSize_ += qint64(piece.size());
            return list.feed(piece, last, e);
        },
        error);
    pathTags_ = list.pathTags();
    // A failed read is an error unless the item callback asked for the stop and nothing was
    // damaged.
    if (!read && (damaged || !list.stopped()))
        return false;
    complete_ = read;
    // Items left over at the end never reached kChunkBytes and so are still unchecked. For a small
    // part this is also the place where its one chunk is kept as the first.
    if (complete_ && !chunk.empty() && !check())
        return false;
    firstChunk_.shrink_to_fit();
    return true;
}

// Hands each wanted item to take(). Items of the first chunk are cut from the text in memory; for
// the others the part is read again from its start, once for all of them. The node belongs to a
// document that dies when take() returns, so a caller that wants to keep it has to copy it.
bool StreamedList::fetch(const std::set<size_t>& wanted,
                         const std::function<void(size_t, pugi::xml_node, size_t)>& take,
                         XlsxError* error) const {
    const auto parse = [&](size_t k, std::string_view text) {
        pugi::xml_document one;
        if (!xml::parseChunk(text, one, name_, error))
            return false;
        take(k, one.document_element().first_child(), text.size());
        return true;
    };
    std::set<size_t> later;
    for (const size_t k : wanted) {
        if (k < firstItems_.size()) {
            // After a complete reading, an index past the end is known not to exist and is passed
            // over. After a partial one the count is not final, so the index is looked for; if it
            // is not there, take() is simply not called for it.
            if (!parse(k, std::string_view(firstChunk_)
                              .substr(firstItems_[k].first, firstItems_[k].second)))
                return false;
        } else if (!complete_ || k < count_) {
            later.insert(k);
        }
    }
    if (later.empty())
        return true;
    size_t k = 0;
    bool damaged = false;
    const bool read = stream(
        {}, {},
        [&](std::string_view text, std::string_view) {
            if (later.count(k))
                damaged = !parse(k, text);
            // Reading ends after the greatest wanted index: with 700 and 900 wanted, item 900
            // moves k to 901 and the rest of the part is left unread.
            return !damaged && ++k <= *later.rbegin();
        },
        error);
    // stream() reports a stop by the callback as success, so damage has to be asked for
    // separately.
    return read && !damaged;
}

bool StreamedList::stream(const xml::ListReader::Text& outside,
                          const xml::ListReader::Text& between, const xml::ListReader::Item& item,
                          XlsxError* error) const {
    xml::ListReader list = reader();
    list.outside = outside;
    list.between = between;
    list.item = item;
    const bool read = zip_->stream(
        index_,
        [&](std::string_view piece, bool last, XlsxError* e) { return list.feed(piece, last, e); },
        error);
    // A callback that ends the reading early is not a failure here. Callers that stop because of
    // an error must remember that themselves, as fetch() and anyRow() do.
    return read || list.stopped();
}

// --- Writing a worksheet again -----------------------------------------------------------------

SheetWriter::SheetWriter(zip::Reader& zip, int index, QString name, const SheetModel* model,
                         bool dropCached)
    : zip_(zip), index_(index), name_(std::move(name)), model_(model), dropCached_(dropCached) {}

SheetWriter::~SheetWriter() = default;

// Sets up a pass from the beginning of the part and can be called again for another one. strict_
// is not reset, because learnSize() or measure() settles it beforehand for the pass that follows.
bool SheetWriter::start(XlsxError* error) {
    entry_ = std::make_unique<zip::EntryStream>(zip_, index_);
    reader_ = std::make_unique<xml::ListReader>(std::vector<std::string>{"worksheet", "sheetData"},
                                                "row", name_);
    raw_.clear();
    tailText_.clear();
    ordinal_ = 0;
    previous_ = 0;
    headDone_ = ended_ = anyFormula_ = failed_ = metFormula_ = false;
    // Rows the model has not read were never checked: check them as they go by.
    check_ = model_ && !model_->wholeRead;
    // When the model first read the sheet only in part, the end of its skeleton is just closing
    // tags added so that it parses. The real text after the rows then has to come from the part
    // itself.
    rawTail_ = model_ && model_->rawTail;
    if (model_) {
        if (!model_->skeletonAroundRows(&head_, &tail_, error))
            return false;
        if (rawTail_) // what follows the rows is written as it was
            tail_.clear();
        nextNew_ = model_->newRows.begin();
    }
    reader_->outside = [this](std::string_view text) {
        // Text before the rows is dropped here because head_ has replaced it. Text after them is
        // dropped too, in favour of tail_, unless the tail is copied raw.
        if (model_ && (!rawTail_ || !reader_->found())) // the skeleton stands in for it
            return true;
        if (!flushRawInCallback())
            return false;
        // The first text after the rows begins with the list's end tag, so this is the last moment
        // for new rows. No row number reaches kMaxRow + 1, so all that are left go out.
        if (model_ && tailText_.empty())
            putNewRowsBefore(kMaxRow + 1);
        out_->append(text);
        if (model_)
            tailText_.append(text);
        return true;
    };
    reader_->between = [this](std::string_view text) {
        raw_.append(text);
        return true;
    };
    reader_->item = [this](std::string_view text, std::string_view tag) {
        // Ordinals count the rows of the part from 0, the same way as the keys of parsedRows.
        const size_t k = ordinal_++;
        const int number = previous_ = rowNumberOf(tag, previous_);
        // Without a model the iterator is a placeholder; isParsed tests model_ first, so it is not
        // compared.
        const auto parsed = model_ ? model_->parsedRows.find(k)
                                   : std::map<size_t, pugi::xml_node>::const_iterator();
        const bool isParsed = model_ && parsed != model_->parsedRows.end();
        // New rows go before the first row with a greater number, as a spreadsheet keeps them
        // (that row is the first of its number, too).
        const bool newBefore =
            model_ && nextNew_ != model_->newRows.end() && nextNew_->first < number;
        // Untouched rows are collected as text and copied in bulk, which spares building trees for
        // them unless a check or a formula calls for it.
        if (!isParsed && !newBefore) {
            raw_.append(text);
            return raw_.size() < kChunkBytes || flushRawInCallback();
        }
        // The collected rows stand earlier in the sheet and must be written before a replaced or
        // new one, or the rows would change order.
        if (!flushRawInCallback())
            return false;
        if (newBefore)
            putNewRowsBefore(number);
        if (isParsed)
            put(parsed->second);
        else
            raw_.append(text);
        return true;
    };
    return true;
}

// flushRaw() for the reader's callbacks, which can only keep a failure for later.
bool SheetWriter::flushRawInCallback() {
    // The error is kept in failure_; produce() passes it on when feed() returns false.
    failed_ = !flushRaw(&failure_);
    return !failed_;
}

// A node is a handle, so dropping cached results here changes the row in the model as well.
void SheetWriter::put(pugi::xml_node row) {
    if (dropCached_ && dropCachedResults(row))
        anyFormula_ = true;
    xml::appendNode(row, out_);
}

// newRows is sorted by number and the iterator moves forward through the whole pass, so each new
// row is written once and in order. Calling this again with nothing left does nothing.
void SheetWriter::putNewRowsBefore(int number) {
    for (; nextNew_ != model_->newRows.end() && nextNew_->first < number; ++nextNew_)
        put(nextNew_->second);
}

// Writes the rows gathered in raw_, without the cached results of formulas where asked.
bool SheetWriter::flushRaw(XlsxError* error) {
    if (raw_.empty())
        return true;
    bool changed = false;
    pugi::xml_document doc;
    const bool formulas = dropCached_ && mayHoldFormulas(raw_);
    // The tree is built for two reasons that may come together: to find formulas, and to check
    // rows the model has not read. If neither applies, the text goes out unparsed.
    if (formulas || check_) {
        if (!xml::parseChunk(raw_, doc, name_, error))
            return false;
        if (formulas)
            for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling())
                if (xml::is(n, "row"))
                    changed = dropCachedResults(n) || changed;
    }
    if (changed && strict_) {
        // The size was worked out for rows without formulas: it has to be learnt instead.
        metFormula_ = true;
        *error = {XlsxError::Kind::Refused,
                  name_ + QStringLiteral(": a formula in rows not read before")};
        return false;
    }
    // Without a change the original text is copied byte for byte, even if it was parsed for the
    // check. learnSize() relies on this when it counts untouched rows by their size in the part.
    if (!changed) {
        out_->append(raw_);
    } else {
        anyFormula_ = true;
        for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling())
            xml::appendNode(n, out_);
    }
    raw_.clear();
    return true;
}

// Delivers the next piece of the worksheet and sets *ended with the last one. `out` has to be
// empty on each call, since reading goes on just while it is; start() must have succeeded before
// the first call.
bool SheetWriter::produce(std::string* out, bool* ended, XlsxError* error) {
    out_ = out;
    if (!headDone_) {
        headDone_ = true;
        out->append(head_);
    }
    // A model whose worksheet has no rows and gets none is its skeleton alone.
    const bool skeletonOnly = model_ && !model_->sheetData;
    // One input piece may do no more than fill raw_, so this reads on until there is output or the
    // part ends.
    while (out->empty() && !ended_ && !skeletonOnly) {
        std::string_view piece;
        if (!entry_->next(&piece, error))
            return false;
        // An empty piece marks the end of the entry and is passed on to the reader as the last
        // one.
        if (!reader_->feed(piece, piece.empty(), error)) {
            if (failed_)
                *error = failure_;
            return false;
        }
        if (piece.empty()) {
            ended_ = true;
            // The order matters: the rows still collected come first, then new rows with greater
            // numbers, and tail_ after the loop. Where the tail was copied raw, the new rows have
            // gone out already and the second call finds none.
            if (!flushRaw(error))
                return false;
            if (model_)
                putNewRowsBefore(kMaxRow + 1);
            // What followed the rows, checked with the elements around them.
            if (check_ && rawTail_) {
                // The tail alone starts with end tags and would not parse. With the path in front
                // it becomes a small document, such as "<worksheet><sheetData>" followed by
                // "</sheetData>...</worksheet>".
                std::string around;
                for (const std::string& tag : model_->rows.pathTags())
                    around += "<" + tag + ">";
                pugi::xml_document doc;
                if (!xml::parse(QByteArray::fromStdString(around + tailText_), doc, name_, error))
                    return false;
            }
        }
    }
    if (skeletonOnly)
        ended_ = true;
    if (ended_) {
        // Clearing the tail keeps a further call from writing it twice.
        out->append(tail_);
        tail_.clear();
    }
    *ended = ended_;
    return true;
}

// Works out the size of the output in advance. Where possible it is calculated from known sizes
// instead of producing everything once; with formulas in untouched rows that cannot be done,
// because their text may change as well.
bool SheetWriter::learnSize(qint64* size, XlsxError* error) {
    if (!model_ || model_->formulaInRows) // rows nobody touched lose their cached results too
        return measure(size, error);
    const SheetModel& m = *model_;
    std::string head, tail;
    if (!m.skeletonAroundRows(&head, &tail, error))
        return false;
    anyFormula_ = false;
    if (!m.sheetData) { // the skeleton alone
        *size = qint64(head.size());
        return true;
    }
    // The part's text with the skeleton and the rows read replaced; rows not read are taken
    // to hold no formula, which producing makes sure of as it goes.
    strict_ = !m.wholeRead;
    // Example for a sheet read whole: 1000 bytes with 200 outside the rows, a new head of 150 and
    // tail of 60 make 1010. A row read before that goes from 80 to 95 bytes and a new row of 40
    // bring it to 1065. With a raw tail, outsideSize covers just the text before the rows, so the
    // tail is already in the count.
    qint64 n = (m.wholeRead ? m.rows.textSize() : m.declaredSize) - m.outsideSize +
               qint64(head.size()) + (m.rawTail ? 0 : qint64(tail.size()));
    std::string text;
    // Rows are serialized exactly as put() writes them, after losing their cached results, so that
    // the count matches the bytes produced later.
    const auto count = [&](pugi::xml_node row) {
        if (dropCached_ && dropCachedResults(row))
            anyFormula_ = true;
        text.clear();
        xml::appendNode(row, &text);
        n += qint64(text.size());
    };
    for (const auto& [k, row] : m.parsedRows) {
        // materialize() records a text size with every row it parses, so at() finds one for each.
        n -= qint64(m.parsedTextSize.at(k));
        count(row);
    }
    for (const auto& [number, row] : m.newRows)
        count(row);
    *size = n;
    return true;
}

// Runs a complete pass and counts the bytes, keeping one piece at a time. It leaves the writer at
// its end, so start() is needed again before the real output.
bool SheetWriter::measure(qint64* size, XlsxError* error) {
    *size = 0;
    // Formulas met during this pass are counted as they are written, so there is no assumption to
    // guard.
    strict_ = false;
    if (!start(error))
        return false;
    bool ended = false;
    std::string piece;
    while (!ended) {
        piece.clear();
        if (!produce(&piece, &ended, error))
            return false;
        *size += qint64(piece.size());
    }
    return true;
}

// --- The worksheet ------------------------------------------------------------------------------

namespace {

// The skeleton of a part read only up to its list, closed after the list's start tag so that it
// parses: "...<x:sheetData>" + "</x:sheetData></x:worksheet>".
void closeAfterList(std::string* skeleton, const std::vector<std::string>& pathTags) {
    // The path runs from the outside in, so the end tags go in reverse order.
    for (auto tag = pathTags.rbegin(); tag != pathTags.rend(); ++tag)
        *skeleton += "</" + *tag + ">";
}

} // namespace

// Reads the rows of the part (all of them, or only as far as the first chunk), numbering them
// and looking for formulas, into the row index.
bool SheetModel::indexRows(bool firstChunkOnly, std::string* skeleton, XlsxError* error) const {
    // Row numbers in the order of the rows; in a sheet as spreadsheets write them they rise,
    // and the k-th number is row k's.
    std::vector<int> numbers;
    int previous = 0;
    bool rising = true;
    const auto numberRow = [&](std::string_view tag) {
        const int number = rowNumberOf(tag, previous);
        // Once false it stays false. Rows 1, 2, 5 keep the simple index; 1, 5, 3 and 1, 2, 2 do
        // not.
        rising = rising && number > previous;
        previous = number;
        numbers.push_back(number);
    };
    // Whether any row holds a formula, looked for in the trees built to check the rows.
    formulaInRows = false;
    const auto lookForFormulas = [&](pugi::xml_node wrapper) {
        for (pugi::xml_node row = wrapper.first_child(); row && !formulaInRows;
             row = row.next_sibling())
            for (pugi::xml_node c = xml::child(row, "c"); c && !formulaInRows;
                 c = xml::nextSibling(c, "c"))
                formulaInRows = bool(xml::child(c, "f"));
    };
    if (!rows.load(*zip_, index_, partName, firstChunkOnly, skeleton, numberRow, lookForFormulas,
                   error))
        return false;
    wholeRead = rows.complete();
    // The greatest number need not be the last one, as the rows may be out of order.
    maxNumberSeen = numbers.empty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
    // Both indexes are emptied and one at most is filled again; rowAt() decides by this which of
    // them to search.
    rowIndex.clear();
    rowNumbers.clear();
    if (rising) {
        rowNumbers = std::move(numbers);
        return true;
    }
    // Otherwise an index by number; of duplicate rows the first one counts.
    for (size_t k = 0; k < numbers.size(); ++k)
        rowIndex.emplace_back(numbers[k], std::uint32_t(k));
    // Gives the memory back before sorting, which clear() would not do.
    std::vector<int>().swap(numbers);
    // The sort must be stable so that the first of several equal numbers stays in front for
    // unique() to keep. Rows 5, 3, 5 become (3, 1), (5, 0), (5, 2), and the last pair is dropped.
    std::stable_sort(rowIndex.begin(), rowIndex.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    rowIndex.erase(std::unique(rowIndex.begin(), rowIndex.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   rowIndex.end());
    return true;
}

bool SheetModel::load(zip::Reader& zip, int index, const QString& name, XlsxError* error) {
    zip_ = &zip;
    index_ = index;
    partName = name;
    declaredSize = zip.declaredSize(index);
    // A big sheet is read only as far as its first chunk, where the ranking's rows stand; the
    // rest is read when a row further on is asked for, or when the sheet is written.
    std::string skeleton;
    if (!indexRows(true, &skeleton, error))
        return false;
    rawTail = !rows.complete();
    // Measured before closing tags are added, since those bytes are not in the part and would
    // spoil the sum in learnSize().
    outsideSize = qint64(skeleton.size());
    if (rawTail)
        closeAfterList(&skeleton, rows.pathTags());
    if (!xml::parse(QByteArray::fromStdString(skeleton), doc, name, error))
        return false;
    worksheet = doc.document_element();
    if (!xml::is(worksheet, "worksheet")) {
        *error = {XlsxError::Kind::NoWorksheet,
                  QStringLiteral("the active sheet is not a worksheet")};
        return false;
    }
    // This may be a null node. The sheet then has no place for rows until rowForWrite() creates
    // one.
    sheetData = xml::child(worksheet, "sheetData");
    // Rows that are read or added live in this document of their own, because the documents they
    // are parsed in are short-lived. The worksheet tree itself stays free of rows.
    rowsDoc.append_child("rows");
    return true;
}

// Reads the rest of the rows, for a row past those read so far.
void SheetModel::readAllRows() const {
    // The skeleton is not used: `doc` was built on loading and may have been changed since. Row
    // ordinals start at 0 again, so rows already in parsedRows keep their keys.
    std::string skeleton;
    XlsxError error;
    // The lookups that lead here cannot report an error, so it is left in lateError. Marking the
    // sheet as read keeps each later lookup from trying again.
    if (!indexRows(false, &skeleton, &error)) {
        lateError = error;
        wholeRead = true; // read no further
    }
}

// Reads the strings as far as the first chunk and checks what surrounds them. The parsed skeleton
// is thrown away; the strings come later through sharedString().
bool SheetModel::loadSharedStrings(zip::Reader& zip, int index, const QString& name,
                                   XlsxError* error) {
    std::string skeleton;
    if (!shared.load(zip, index, name, true, &skeleton, {}, {}, error))
        return false;
    if (!shared.complete())
        closeAfterList(&skeleton, shared.pathTags());
    pugi::xml_document doc;
    hasShared = xml::parse(QByteArray::fromStdString(skeleton), doc, name, error);
    return hasShared;
}

std::optional<size_t> SheetModel::rowAt(int row) const {
    // A row beyond the greatest number seen may stand in the part that has not been read yet, so
    // the rest is indexed before the answer.
    if (!wholeRead && row > maxNumberSeen)
        readAllRows();
    // With both indexes empty this branch is taken too and finds nothing, which is right for a
    // sheet without rows.
    if (!rowNumbers.empty() || rowIndex.empty()) {
        const auto it = std::lower_bound(rowNumbers.begin(), rowNumbers.end(), row);
        if (it == rowNumbers.end() || *it != row)
            return std::nullopt;
        return size_t(it - rowNumbers.begin());
    }
    const auto it =
        std::lower_bound(rowIndex.begin(), rowIndex.end(), row,
                         [](const std::pair<int, std::uint32_t>& e, int r) { return e.first < r; });
    if (it == rowIndex.end() || it->first != row)
        return std::nullopt;
    return it->second;
}

// Turns row k into a tree, once. From then on the tree counts: lookups and edits work on it, and
// SheetWriter writes it in place of the original text.
pugi::xml_node SheetModel::materialize(size_t k) const {
    if (const auto parsed = parsedRows.find(k); parsed != parsedRows.end())
        return parsed->second;
    XlsxError error;
    if (!rows.fetch(
            {k},
            [&](size_t, pugi::xml_node row, size_t textSize) {
                // The node offered by fetch() is gone after the call, so a copy is kept in
                // rowsDoc.
                parsedRows[k] = rowsDoc.document_element().append_copy(row);
                parsedTextSize[k] = textSize;
            },
            &error))
        lateError = error;
    // Asked again because fetch() may have failed or found no such row; the result is then a null
    // node.
    const auto parsed = parsedRows.find(k);
    return parsed == parsedRows.end() ? pugi::xml_node() : parsed->second;
}

// The rows of the part are asked first. A number gets into newRows just when this lookup has found
// it in neither place, so the two do not overlap.
pugi::xml_node SheetModel::findRow(int row) const {
    if (const std::optional<size_t> k = rowAt(row))
        return materialize(*k);
    const auto added = newRows.find(row);
    return added == newRows.end() ? pugi::xml_node() : added->second;
}

pugi::xml_node SheetModel::findCell(int row, int col) const {
    const pugi::xml_node r = findRow(row);
    int previous = 0;
    for (pugi::xml_node c = xml::child(r, "c"); c; c = xml::nextSibling(c, "c")) {
        // The count has to run through all the cells on the way, as one without a reference gets
        // its column from the cell before it.
        previous = columnOf(c, previous);
        if (previous == col)
            return c;
    }
    return {};
}

pugi::xml_node SheetModel::rowForWrite(int row) {
    if (const pugi::xml_node existing = findRow(row))
        return existing;
    // A worksheet may lack the element. It is inserted before whichever of its successors is
    // present, because the schema fixes the order of the children.
    if (!sheetData)
        sheetData = xml::insertChildBefore(worksheet, "sheetData", kAfterSheetData);
    // The new element takes the prefix of its parent, so a sheet written with "x:sheetData" gets
    // "x:row".
    const std::string name = xml::prefixOf(sheetData) + "row";
    pugi::xml_node node = rowsDoc.document_element().append_child(name.c_str());
    node.append_attribute("r") = row;
    // The position in rowsDoc does not matter; the map's order by number decides where the writer
    // puts the row.
    newRows.emplace(row, node);
    return node;
}

// The answer is in *found, while the return value tells whether the reading worked. New rows are
// visited first, as they need no reading; then the part is streamed chunk by chunk without keeping
// its rows.
bool SheetModel::anyRow(const std::function<bool(pugi::xml_node)>& visit, bool* found,
                        XlsxError* error) const {
    *found = false;
    for (const auto& [number, node] : newRows)
        if (visit(node))
            return *found = true;
    std::string chunk;
    size_t k = 0;     // the next row of the part
    size_t first = 0; // the first row in `chunk`
    bool damaged = false;
    // Visits the rows gathered in `chunk`; false once one is found or the chunk is damaged.
    const auto visitChunk = [&] {
        pugi::xml_document doc;
        if (!xml::parseChunk(chunk, doc, partName, error)) {
            damaged = true;
            return false;
        }
        size_t at = first;
        for (pugi::xml_node n = doc.document_element().first_child(); n && !*found;
             n = n.next_sibling()) {
            if (!xml::is(n, "row"))
                continue;
            // The ordinal advances just for row elements, so other nodes between them do not shift
            // it. A row that was parsed before is visited in its edited form, not as it stands in
            // the part.
            const auto parsed = parsedRows.find(at++);
            *found = visit(parsed != parsedRows.end() ? parsed->second : n);
        }
        chunk.clear();
        // k has already been raised for the last row gathered, so it is the ordinal of the first
        // row in the next chunk.
        first = k;
        return !*found;
    };
    const bool read = rows.stream(
        {},
        [&](std::string_view text) {
            chunk.append(text);
            return true;
        },
        [&](std::string_view text, std::string_view) {
            chunk.append(text);
            ++k;
            return chunk.size() < kChunkBytes || visitChunk();
        },
        error);
    if (!read || damaged)
        return false;
    // The last rows did not fill a chunk and have not been visited yet.
    if (!*found && !chunk.empty())
        visitChunk();
    return !damaged;
}

// Splits the serialized worksheet at the place of the rows: a marker comment is put into
// sheetData, and the text is cut where it appears. The child also makes the element come out with
// separate start and end tags, so the head ends with the one and the tail begins with the other.
bool SheetModel::skeletonAroundRows(std::string* head, std::string* tail, XlsxError* error) const {
    tail->clear();
    if (!sheetData) { // no rows before and none written
        *head = xml::serialize(doc);
        return true;
    }
    pugi::xml_node data = sheetData;
    pugi::xml_node mark = data.append_child(pugi::node_comment);
    mark.set_value(kRowsMark);
    const std::string skeleton = xml::serialize(doc);
    // Removed before anything can return, so the tree is left as it was found.
    data.remove_child(mark);
    const std::string marker = std::string("<!--") + kRowsMark + "-->";
    const size_t at = skeleton.find(marker);
    // If the same comment occurs elsewhere in the part, the right place cannot be told, and the
    // sheet is refused rather than cut at the wrong one.
    if (at == std::string::npos || skeleton.find(marker, at + 1) != std::string::npos) {
        *error = {XlsxError::Kind::Unsupported,
                  partName + QStringLiteral(": a comment stands in the way of the rows")};
        return false;
    }
    *head = skeleton.substr(0, at);
    *tail = skeleton.substr(at + marker.size());
    return true;
}

std::unique_ptr<SheetWriter> SheetModel::writer(bool dropCached) const {
    return std::make_unique<SheetWriter>(*zip_, index_, partName, this, dropCached);
}

// A new cell takes the row's style if the row has one, else its column's, as a spreadsheet
// application does when someone types into an empty cell.
int SheetModel::newCellStyle(const pugi::xml_node& row, int col) const {
    // The row's style counts for new cells just when customFormat is set; an "s" attribute alone
    // is not enough.
    if (isTrue(row.attribute("customFormat").value()))
        return row.attribute("s").as_int();
    for (pugi::xml_node cols = xml::child(worksheet, "cols"); cols;
         cols = xml::nextSibling(cols, "cols"))
        for (pugi::xml_node c = xml::child(cols, "col"); c; c = xml::nextSibling(c, "col"))
            if (c.attribute("min").as_int() <= col && col <= c.attribute("max").as_int())
                return c.attribute("style").as_int();
    return 0;
}

// Returns the existing cell with its content, or inserts an empty one in column order. Does not
// check the position; emptyCellForWrite() does that.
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
        // Keeps the first cell to the right of the wanted column. In a row with A1 and C1, writing
        // B1 finds C1 here and inserts before it.
        if (previous > col && !after)
            after = c;
        last = c;
    }
    // A cell without a reference directly follows its predecessor, so there is never a gap
    // in front of one: inserting with an explicit reference cannot shift any other cell.
    const std::string name = xml::prefixOf(r) + "c";
    // Three cases: before the first cell further right, after the last cell if all are further
    // left, or as the row's first cell, ahead of any extension list.
    pugi::xml_node cell = after  ? r.insert_child_before(name.c_str(), after)
                          : last ? r.insert_child_after(name.c_str(), last)
                                 : xml::insertChildBefore(r, "c", kExtLst);
    cell.append_attribute("r") = cellRef(row, col).c_str();
    // Style 0 is what a cell without the attribute has, so it is not written.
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
        // A span of "2:5" with a cell in column 7 becomes "2:7". A list of several spans or a
        // malformed one leaves lo or hi at 0, and the hint is removed rather than left wrong.
        if (lo && hi && lo <= hi)
            spans = (std::to_string(std::min(lo, col)) + ':' + std::to_string(std::max(hi, col)))
                        .c_str();
        else
            r.remove_attribute(spans);
    }
    return cell;
}

// Takes the formula, value and inline string out of a cell but leaves its style, so that new
// content looks like the old. Formulas taken out are recorded by position.
void SheetModel::clearValue(pugi::xml_node cell, int row, int col) {
    for (pugi::xml_node n = cell.first_child(); n;) {
        // Fetched before the node may be removed, as a removed node can no longer be asked for its
        // sibling.
        const pugi::xml_node next = n.next_sibling();
        if (xml::is(n, "f")) {
            removedFormulas.insert({row, col});
            // In a group of shared formulas the cell with "ref" holds the formula and the others
            // refer to it by "si". The index is noted because those cells have now lost their
            // source.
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

pugi::xml_node SheetModel::addValueChild(pugi::xml_node cell, const char* local) {
    return xml::insertChildBefore(cell, local, kExtLst);
}

// Gives the cell's content as text, depending on its type attribute. A missing cell, or a string
// index that cannot be right, gives an empty string.
QString SheetModel::text(int row, int col) const {
    const pugi::xml_node c = findCell(row, col);
    if (!c)
        return {};
    const char* t = c.attribute("t").value();
    if (std::strcmp(t, "inlineStr") == 0)
        return stringItemText(xml::child(c, "is"));
    const std::string v = nodeText(xml::child(c, "v"));
    if (std::strcmp(t, "s") == 0) {
        const auto index = parseCellNumber(v);
        // The index must be whole and not negative, and below the count where that is final. After
        // a partial reading the upper limit at least keeps the conversion to size_t in range.
        if (!index || *index < 0 || !hasShared || *index != std::floor(*index) ||
            (shared.complete() && *index >= double(shared.count())) ||
            *index > double(zip::kMaxEntryBytes))
            return {};
        return sharedString(size_t(*index));
    }
    if (std::strcmp(t, "str") == 0)
        return unescapeCellText(fromUtf8(v));
    if (std::strcmp(t, "b") == 0) {
        if (v.empty())
            return {};
        const auto b = parseCellNumber(v);
        // "1" and "true" both give TRUE; any other content that is not a number different from
        // zero gives FALSE.
        return (b && *b != 0) || v == "true" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    if (*t && std::strcmp(t, "n") != 0) // "e" (error), "d" (date) and anything unknown: as stored
        return fromUtf8(v);
    if (const auto value = parseCellNumber(v))
        return str(*value);
    return fromUtf8(v);
}

// A shared string, read together with those of every other row parsed so far: the rows read
// are usually read whole, so one reading of the strings serves them all.
QString SheetModel::sharedString(size_t index) const {
    if (const auto cached = sharedCache.find(index); cached != sharedCache.end())
        return cached->second;
    // The other strings are gathered from the rows in parsedRows, with the same tests as in
    // text(), and those in the cache are left out.
    std::set<size_t> wanted{index};
    for (const auto& [k, row] : parsedRows)
        for (pugi::xml_node c = xml::child(row, "c"); c; c = xml::nextSibling(c, "c"))
            if (std::strcmp(c.attribute("t").value(), "s") == 0)
                if (const auto i = parseCellNumber(nodeText(xml::child(c, "v")));
                    i && *i >= 0 && *i == std::floor(*i) && *i <= double(zip::kMaxEntryBytes) &&
                    !sharedCache.count(size_t(*i)))
                    wanted.insert(size_t(*i));
    XlsxError error;
    if (!shared.fetch(
            wanted,
            [&](size_t i, pugi::xml_node item, size_t) { sharedCache[i] = stringItemText(item); },
            &error))
        lateError = error;
    // If the string could not be read, this adds an empty entry, so the same index does not cause
    // another reading of the part.
    return sharedCache[index];
}

// A missing cell has an empty type and so is not text.
bool SheetModel::isText(int row, int col) const {
    const char* t = findCell(row, col).attribute("t").value();
    return std::strcmp(t, "s") == 0 || std::strcmp(t, "inlineStr") == 0 ||
           std::strcmp(t, "str") == 0;
}

std::optional<double> SheetModel::number(int row, int col) const {
    const pugi::xml_node c = findCell(row, col);
    if (!c)
        return std::nullopt;
    // Numbers have type "n" or none. A number stored as text gives no value here; Sheet::score()
    // handles that case itself.
    const char* t = c.attribute("t").value();
    if (*t && std::strcmp(t, "n") != 0)
        return std::nullopt;
    return parseCellNumber(nodeText(xml::child(c, "v")));
}

// The common first step of both setters. A position outside the sheet gives a null node, and the
// setter then does nothing.
pugi::xml_node SheetModel::emptyCellForWrite(int row, int col) {
    if (!validPos(row, col))
        return {};
    pugi::xml_node cell = cellForWrite(row, col);
    if (cell)
        clearValue(cell, row, col);
    return cell;
}

void SheetModel::setText(int row, int col, const QString& text) {
    pugi::xml_node cell = emptyCellForWrite(row, col);
    if (!cell)
        return;
    // Cut before escaping, because the limit applies to the characters of the text; a control
    // character counts as one although it is written as seven.
    const QString stored = truncateCellText(text);
    // The string is stored in the cell itself, so the shared strings need no change.
    cell.append_attribute("t") = "inlineStr";
    pugi::xml_node is = addValueChild(cell, "is");
    pugi::xml_node t = is.append_child((xml::prefixOf(is) + "t").c_str());
    // Keeps blanks at the start and end of the text from being dropped by a reader.
    t.append_attribute("xml:space") = "preserve";
    t.append_child(pugi::node_pcdata).set_value(escapeCellText(stored).toUtf8().constData());
    // Keyed by position, so a later write to the same cell replaces the earlier entry.
    writes[{row, col}] = {cell, needsQuotePrefix(stored) ? WriteKind::QuotedText : WriteKind::Text};
}

void SheetModel::setNumber(int row, int col, double value) {
    pugi::xml_node cell = emptyCellForWrite(row, col);
    if (!cell)
        return;
    pugi::xml_node v = addValueChild(cell, "v");
    // XML has no number for infinity or NaN in a cell, so these are stored as an error value,
    // though the write is still recorded as a number.
    if (std::isfinite(value)) {
        v.append_child(pugi::node_pcdata).set_value(cellNumberText(value).c_str());
    } else {
        cell.append_attribute("t") = "e";
        v.append_child(pugi::node_pcdata).set_value("#NUM!");
    }
    writes[{row, col}] = {cell, WriteKind::Number};
}

// The number at the start of a caption with its thousands separators taken out ("1,200点"
// -> "1200点"): a comma counts as one only between a group of one to three digits and a group
// of exactly three. Anything else is left for the classic reading, which stops at a comma.
QString withoutGroupingCommas(const QString& text) {
    const auto digit = [&](qsizetype i) {
        // isDigit() is true for the digits of other scripts as well, hence the limit to ASCII.
        return i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80;
    };
    qsizetype i = 0;
    const auto blank = [&](qsizetype at) {
        return at < text.size() && (text[at] == u' ' || text[at] == u'\t' || text[at] == u'\n');
    };
    while (blank(i))
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    while (blank(i))
        ++i;
    const qsizetype start = i;
    while (digit(i))
        ++i;
    // Without a digit, or with more than three before the first comma, the text is not grouped.
    if (i == start || i - start > 3)
        return text;
    QString out = text.left(i);
    bool grouped = false;
    while (i < text.size() && text[i] == u',' && digit(i + 1) && digit(i + 2) && digit(i + 3) &&
           !digit(i + 4)) {
        out += text.mid(i + 1, 3);
        // Moves past the comma and its three digits, to where another comma may follow, as in
        // "1,234,567".
        i += 4;
        grouped = true;
    }
    return grouped ? out + text.mid(i) : text;
}

} // namespace detail

QString Sheet::text(int row, int col) const {
    return m_.text(row, col);
}

// A numeric cell is taken directly; a cell that is neither number nor text, such as an empty one
// or an error, scores 0. For text the folding must come first, as it also turns a full-width comma
// into the one that grouping looks for: "１，２００点" becomes "1,200点" and then "1200点".
qint16 Sheet::score(int row, int col) const {
    if (const auto value = m_.number(row, col))
        return toInt16(*value);
    // A score typed or imported as text reads as the number it spells, as a caption would,
    // also when it was typed in full-width digits or with thousands separators.
    return m_.isText(row, col)
               ? int16Of(detail::withoutGroupingCommas(foldToAscii(m_.text(row, col))))
               : qint16(0);
}

std::optional<double> Sheet::number(int row, int col) const {
    return m_.number(row, col);
}

void Sheet::setText(int row, int col, const QString& text) {
    m_.setText(row, col, text);
}

void Sheet::setNumber(int row, int col, double value) {
    m_.setNumber(row, col, value);
}

} // namespace store
