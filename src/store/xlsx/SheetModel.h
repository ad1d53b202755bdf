// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The worksheet behind a Sheet: its parsed XML, an index of its rows and a record of the
// edits that the workbook must follow up when it saves (styles, calculation chain, extent),
// and the stream that writes it again.

#include "zip/XlsxError.h"
#include "xlsx/XmlScan.h"
#include "zip/ZipArchive.h"

#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace store::detail {

using CellPos = std::pair<int, int>; // row, column

// Column number of a cell reference such as "AB12" (1..kMaxColumn), or 0.
int columnOfRef(const char* ref);
// "AB12" from row 12, column 28.
std::string cellRef(int row, int col);
// Row and column of "AB12", or nullopt.
std::optional<CellPos> parseCellRef(const char* ref);

// `text` with the thousands separators of the number it starts with taken out ("1,200点").
QString withoutGroupingCommas(const QString& text);

// The text of a <si> or <is> element: its <t> and rich-text runs, without phonetic guides.
QString stringItemText(const pugi::xml_node& item);

// Removes the cached results of the formulas in the cells of one <row>; true if it has any
// formula.
bool dropCachedResults(pugi::xml_node row);

// How much of a big list is parsed at once: the trees built stay small, and the first chunk
// holds thousands of rows.
constexpr size_t kChunkBytes = size_t(256) << 10;

// A big list of a part (the rows of a worksheet, the items of the shared strings) that is never
// held whole: it is read as a stream, checked a chunk (kChunkBytes) at a time, and only the
// first chunk's text is kept, since the few items the store uses stand at the start. Items
// further on are found by reading the part again.
class StreamedList {
  public:
    StreamedList(std::vector<std::string> path, std::string item)
        : path_(std::move(path)), item_(std::move(item)) {}

    // Reads entry `index` of `zip`, the whole part or, with `firstChunkOnly`, only as far as
    // its first chunk. `skeleton` gets the part without the list's content (only what stands
    // before it when the reading stopped early); `onItem` sees each item's start tag in order
    // and `onChunk` each checked chunk's wrapper element. Fails on damage in what it read.
    bool load(zip::Reader& zip, int index, const QString& name, bool firstChunkOnly,
              std::string* skeleton, const std::function<void(std::string_view startTag)>& onItem,
              const std::function<void(pugi::xml_node)>& onChunk, XlsxError* error);
    bool complete() const { return complete_; } // the whole part was read
    // Of the whole part, and its number of items, once complete.
    qint64 textSize() const { return textSize_; }
    size_t count() const { return count_; }
    // The path's elements as the part names them, once the list was found.
    const std::vector<std::string>& pathTags() const { return pathTags_; }

    // Parses the items numbered in `wanted` (0-based, in document order) and passes each that
    // exists to `take`, reading the part again for those past the first chunk. Fails if an
    // item read is damaged.
    bool fetch(const std::set<size_t>& wanted,
               const std::function<void(size_t, pugi::xml_node, size_t textSize)>& take,
               XlsxError* error) const;
    // Passes every item's text to `item` and the text between them to `between`, in order.
    bool stream(const xml::ListReader::Text& outside, const xml::ListReader::Text& between,
                const xml::ListReader::Item& item, XlsxError* error) const;

  private:
    xml::ListReader reader() const { return {path_, item_, name_}; }

    std::vector<std::string> path_;
    std::string item_;
    zip::Reader* zip_ = nullptr;
    int index_ = -1;
    QString name_;
    size_t count_ = 0;
    qint64 textSize_ = 0;
    bool complete_ = false;
    std::vector<std::string> pathTags_;
    std::string firstChunk_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> firstItems_; // offset, size
};

// Writes a worksheet again as its text streams by: rows the model parsed from their trees,
// rows it added in order, every formula without its cached result when asked, and everything
// else as the bytes it was. Without a model the worksheet is copied with only the cached
// results dropped.
class SheetWriter : public zip::Producer {
  public:
    SheetWriter(zip::Reader& zip, int index, QString name, const struct SheetModel* model,
                bool dropCached);
    ~SheetWriter() override;

    bool start(XlsxError* error) override;
    bool produce(std::string* out, bool* ended, XlsxError* error) override;

    // Its size, which the archive needs before compressing, and anyFormula(): worked out from
    // the model where the rows it read hold no formula, else learnt by producing it once. Where
    // rows were not read, producing then fails with metFormula() if one of them holds a
    // formula after all.
    bool learnSize(qint64* size, XlsxError* error);
    // Produces it all once, to learn its size and whether it holds a formula.
    bool measure(qint64* size, XlsxError* error);
    bool anyFormula() const { return anyFormula_; }
    // Whether it failed because rows taken to hold no formula held one.
    bool metFormula() const { return metFormula_; }

  private:
    bool flushRaw(XlsxError* error);
    bool flushRawInCallback();
    void put(pugi::xml_node row);
    void putNewRowsBefore(int number);

    zip::Reader& zip_;
    int index_;
    QString name_;
    const SheetModel* model_;
    bool dropCached_;
    std::string head_, tail_;
    std::unique_ptr<zip::EntryStream> entry_;
    std::unique_ptr<xml::ListReader> reader_;
    std::string* out_ = nullptr;
    std::string raw_;      // rows and the text between them, not yet written
    std::string tailText_; // what followed the rows, written as it was
    std::map<int, pugi::xml_node>::const_iterator nextNew_;
    size_t ordinal_ = 0;
    int previous_ = 0;
    bool headDone_ = false, ended_ = false, anyFormula_ = false;
    bool check_ = false;   // parse every row on the way: the model has not read them all
    bool rawTail_ = false; // copy what follows the rows instead of the model's skeleton
    bool strict_ = false;  // fail on a formula in rows not read (the size assumed none)
    bool metFormula_ = false;
    XlsxError failure_;
    bool failed_ = false;
};

// The worksheet behind a Sheet. Its rows are not parsed as one tree: they are read as a
// stream (see StreamedList), and only the rows that are read or written are parsed (into
// `rowsDoc`); everything else is written back as the bytes it was. The rest of the worksheet
// (<cols>, <dimension>, ...) is a small tree of its own, `doc`.
struct SheetModel {
    enum class WriteKind { Text, QuotedText, Number };

    pugi::xml_document doc; // the worksheet without the content of <sheetData>
    pugi::xml_node worksheet;
    pugi::xml_node sheetData; // in `doc`; null until the first write if the part has none
    QString partName;

    // Filled by writes.
    bool modified = false;
    std::map<CellPos, std::pair<pugi::xml_node, WriteKind>> writes;
    std::set<CellPos> removedFormulas;
    std::set<std::string> removedSharedMasters; // si of shared formulas whose master went

    // Reads the worksheet, entry `index` of `zip` (which must outlive the model); fails if it
    // is damaged or not a worksheet.
    bool load(zip::Reader& zip, int index, const QString& name, XlsxError* error);
    // Reads the shared strings; fails if they are damaged.
    bool loadSharedStrings(zip::Reader& zip, int index, const QString& name, XlsxError* error);

    pugi::xml_node findRow(int row) const;
    pugi::xml_node findCell(int row, int col) const;
    pugi::xml_node cellForWrite(int row, int col);

    QString text(int row, int col) const;
    std::optional<double> number(int row, int col) const;
    bool isText(int row, int col) const; // a shared, inline or formula string
    void setText(int row, int col, const QString& text);
    void setNumber(int row, int col, double value);

    // Calls `visit` with every row as it stands now, parsing the untouched ones a chunk at a
    // time; stops at the first call that returns true and returns true then.
    bool anyRow(const std::function<bool(pugi::xml_node)>& visit, bool* found,
                XlsxError* error) const;
    // The worksheet's text with the edits made, as a stream; with `dropCached`, every formula
    // loses its cached result.
    std::unique_ptr<SheetWriter> writer(bool dropCached) const;

  private:
    friend class SheetWriter;
    pugi::xml_node materialize(size_t k) const;
    pugi::xml_node rowForWrite(int row);
    int newCellStyle(const pugi::xml_node& row, int col) const;
    void clearValue(pugi::xml_node cell, int row, int col);
    // The cell to write at a valid position, its old value and formula gone;
    // null outside the worksheet.
    pugi::xml_node emptyCellForWrite(int row, int col);
    pugi::xml_node addValueChild(pugi::xml_node cell, const char* local);
    QString sharedString(size_t index) const;
    // The skeleton serialised around the place of the rows.
    bool skeletonAroundRows(std::string* head, std::string* tail, XlsxError* error) const;

    bool indexRows(bool firstChunkOnly, std::string* skeleton, XlsxError* error) const;
    void readAllRows() const;

    zip::Reader* zip_ = nullptr;
    int index_ = -1;
    qint64 declaredSize = 0; // of the part, as the archive states it
    // Read only as far as the first chunk at first: then `doc` holds the worksheet up to the
    // rows, and what follows them is written back as it was (rawTail).
    bool rawTail = false;
    qint64 outsideSize = 0; // of the text around the rows' content that `doc` was made from
    mutable StreamedList rows{{"worksheet", "sheetData"}, "row"};
    StreamedList shared{{"sst"}, "si"};
    bool hasShared = false;

    // What is known of the rows read so far (all of them once wholeRead).
    mutable bool wholeRead = false;
    mutable int maxNumberSeen = 0;
    mutable bool formulaInRows = false;
    // Where row k stands: rowNumbers[k] while the numbers rise through the part, else
    // (row number, k) by number in rowIndex, the first of duplicate rows only.
    mutable std::vector<int> rowNumbers;
    mutable std::vector<std::pair<int, std::uint32_t>> rowIndex;
    std::optional<size_t> rowAt(int row) const;

    mutable pugi::xml_document rowsDoc;
    mutable std::map<size_t, pugi::xml_node> parsedRows; // by row k of the part
    mutable std::map<size_t, size_t> parsedTextSize;     // their text in the part
    std::map<int, pugi::xml_node> newRows;               // rows the sheet did not have, in rowsDoc
    mutable std::map<size_t, QString> sharedCache;

  public:
    // Damage found in a part after it was loaded, while reading rows or strings further on.
    mutable std::optional<XlsxError> lateError;
};

} // namespace store::detail
