// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "zip/XlsxError.h"

#include <QByteArray>

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>

// Reading and writing one XML part of a workbook with pugixml, plus helpers that match
// elements by local name so that prefixed spreadsheet elements (<x:row>) work as well.
namespace store::xml {

// Documents nested deeper than this are refused before they are parsed.
constexpr int kMaxDepth = 256;

// Parses `bytes` (UTF-8, optional BOM) into `doc`. Refuses documents with a DTD, nesting deeper
// than kMaxDepth, or another encoding. No entity other than the XML built-ins is ever expanded.
bool parse(const QByteArray& bytes, pugi::xml_document& doc, const QString& partName,
           XlsxError* error);

// What opens at a '<' that is not an element's tag: a comment, a CDATA section, a processing
// instruction or other <! markup (a document type declaration). `end` is just past its closing
// delimiter, npos if it never closes.
struct Markup {
    enum class Kind { Comment, CData, Instruction, Declaration };
    Kind kind;
    size_t end;
};
std::optional<Markup> markupAt(std::string_view text, size_t at);

// Where the start tag that opens at `from` ("<name ...") ends: the index of its closing '>',
// quoted attribute values skipped, or of a '<' that cuts it short; npos if neither comes.
size_t startTagEnd(std::string_view text, size_t from);

// Serialises `doc` as UTF-8 without re-indenting, so untouched content keeps its bytes.
std::string serialize(const pugi::xml_document& doc);

// Appends `node` (and what it holds) to `out` as serialize() would write it.
void appendNode(const pugi::xml_node& node, std::string* out);

// "row" for both "row" and "x:row".
const char* localName(const char* qualifiedName);
bool is(const pugi::xml_node& node, const char* local);
pugi::xml_node child(const pugi::xml_node& parent, const char* local);
pugi::xml_node nextSibling(const pugi::xml_node& node, const char* local);
// The first attribute with this local name, whatever its prefix ("r:id", "id").
pugi::xml_attribute attribute(const pugi::xml_node& node, const char* local);
// The namespace prefix of an element including the colon ("x:"), or "".
std::string prefixOf(const pugi::xml_node& node);

// Adds a child named prefix+local just before the first existing child whose local name is in
// `before` (a null-terminated list), or at the end.
pugi::xml_node insertChildBefore(pugi::xml_node parent, const char* local,
                                 const char* const* before);

} // namespace store::xml
