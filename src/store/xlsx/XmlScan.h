// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Big parts of a workbook (a worksheet's rows, the shared strings) read without ever holding
// the whole part: its text arrives in pieces as it is inflated, a reader follows the elements
// of one list through them, and hands each item on whole, so that items can be parsed one at a
// time or in small chunks, or copied as bytes where nothing changes.

#include "zip/XlsxError.h"

#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace store::xml {

// The value of the attribute `name` (exactly that name) in a start tag, undecoded; empty if
// absent.
std::string_view tagAttribute(std::string_view tag, const char* name);

// Parses `text` (a run of whole elements and the text between them) under a wrapper element,
// the document element of `doc`; false if it is not well-formed.
bool parseChunk(std::string_view text, pugi::xml_document& doc, const QString& partName,
                XlsxError* error);

// Follows the first element at `path` (local names from the root down, {"worksheet",
// "sheetData"}) and the children named `item` directly inside it, in a part's text fed piece by
// piece. Comments, CDATA, processing instructions and quoted attribute values are skipped as a
// parser would; anything it cannot follow is reported as damage. What it finds goes to three
// callbacks, in the order of the text and together the whole text:
//   - outside: everything before the list's content (its start tag included) and after it
//     (its end tag included); after the list the text is passed on unscanned;
//   - between: text inside the list between items (whitespace, comments), in token-whole pieces;
//   - item: one whole item, with its start tag for its attributes.
// A callback returning false stops the reading: feed() then returns false with `stopped()` set.
// Only the item being read and an unfinished token are held between pieces.
class ListReader {
  public:
    using Text = std::function<bool(std::string_view)>;
    using Item = std::function<bool(std::string_view item, std::string_view startTag)>;

    ListReader(std::vector<std::string> path, std::string item, QString partName);

    Text outside, between;
    Item item;

    // The next piece of the part; `last` with (or after) the final one. False on damage
    // (`error` set) or when a callback stopped the reading.
    bool feed(std::string_view piece, bool last, XlsxError* error);
    bool stopped() const { return stopped_; }
    bool found() const { return state_ != State::Before; } // the list element exists
    // The elements of the path as named in the part ("x:worksheet", "x:sheetData"), once the
    // list is found.
    const std::vector<std::string>& pathTags() const { return pathTags_; }

  private:
    enum class State { Before, InList, After };
    bool handOn(const Text& to, size_t end);
    bool damaged(const char* why, XlsxError* error) const;

    std::vector<std::string> names_;
    std::string item_;
    QString partName_;
    std::string buf_;    // text not yet handed on
    size_t at_ = 0;      // where scanning resumes in buf_
    size_t emitted_ = 0; // buf_ up to here has been handed on
    size_t itemBegin_ = 0, itemTagEnd_ = 0;
    bool inItem_ = false;
    size_t depth_ = 0;   // elements open around the current position
    size_t matched_ = 0; // of those, how many are the start of the path
    bool rootSeen_ = false;
    std::vector<std::string> pathTags_;
    State state_ = State::Before;
    bool stopped_ = false;
};

} // namespace store::xml
