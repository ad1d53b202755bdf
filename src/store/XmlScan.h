// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Big parts of a workbook (a worksheet's rows, the shared strings) read without building a
// tree of the whole part: a scan of the text finds the elements of one list, which are then
// parsed one at a time or in small chunks, and copied as bytes where nothing changes.

#include "store/XlsxError.h"

#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace store::xml {

// A byte range [begin, end) of a part's text. Parts are far smaller than 4 GiB (see
// ZipArchive.h), and a million rows take half the memory with 32-bit offsets.
struct Span {
    std::uint32_t begin = 0, end = 0;
    size_t size() const { return end - begin; }
};

// Where one list element of a part stands and its items, in document order.
struct ListSpans {
    bool found = false; // the list element exists
    bool empty = false; // it is written as an empty element (<sheetData/>): no content span
    Span content;       // between its start and end tags
    std::vector<Span> items;
};

// Finds the first element at `path` (local names from the root down, {"worksheet",
// "sheetData"}) and the children named `item` directly inside it. Comments, CDATA, processing
// instructions and quoted attribute values are skipped as a parser would; anything it cannot
// follow is reported as damage. The text between the items is not checked here: see
// checkContent().
// `onItem`, if given, sees each item's start tag, for its attributes.
bool scanList(std::string_view text, std::initializer_list<const char*> path, const char* item,
              ListSpans* out, const QString& partName, XlsxError* error,
              const std::function<void(std::string_view)>& onItem = {});

// The value of the attribute `name` (exactly that name) in a start tag, undecoded; empty if
// absent.
std::string_view tagAttribute(std::string_view tag, const char* name);

// Parses `text[span]` (a run of whole elements and the text between them) under a wrapper
// element, the document element of `doc`; false if it is not well-formed.
bool parseChunk(std::string_view text, Span span, pugi::xml_document& doc, const QString& partName,
                XlsxError* error);

// Checks that the content of a list is well-formed, in chunks of about `chunkBytes` cut at item
// boundaries, so that no tree of the whole list is ever built. `visit` (if given) sees each
// chunk's wrapper element.
bool checkContent(std::string_view text, const ListSpans& list, const QString& partName,
                  XlsxError* error, const std::function<void(pugi::xml_node)>& visit = {},
                  size_t chunkBytes = size_t(1) << 20);

} // namespace store::xml
