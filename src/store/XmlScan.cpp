// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/XmlScan.h"

#include "store/XmlPart.h"

#include <cstring>

namespace store::xml {

namespace {

// Works on the raw text of an XML part, finding where one list's items stand so that a caller can
// parse or copy them piecemeal. scanList() walks the text from one '<' to the next, keeping only a
// depth and a count of matched path elements, and fills a ListSpans with byte offsets into that
// text. checkContent() takes those spans and feeds runs of items to parseChunk(), which does the
// real XML parsing. The offsets mean something only with the same, unchanged text.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Cuts at the last colon, so "x:row" and "row" compare equal; the prefix is not resolved to a
// namespace.
std::string_view localOf(std::string_view name) {
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

} // namespace

// `tag` must begin with its '<', since the scan starts at index 1. The result points into `tag`,
// and an attribute written as "" looks the same as an absent one.
std::string_view tagAttribute(std::string_view tag, const char* name) {
    size_t i = 1;
    while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '>' && tag[i] != '/')
        ++i; // the element's name
    for (;;) {
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        const size_t nameBegin = i;
        while (i < tag.size() && tag[i] != '=' && !isSpace(tag[i]) && tag[i] != '>' &&
               tag[i] != '/')
            ++i;
        const std::string_view attribute = tag.substr(nameBegin, i - nameBegin);
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        // At the closing '>' or '/' no name is collected, so the empty name ends the search.
        if (attribute.empty() || i >= tag.size() || tag[i] != '=')
            return {};
        ++i;
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
            return {};
        const char quote = tag[i++];
        const size_t end = tag.find(quote, i);
        if (end == std::string_view::npos)
            return {};
        if (attribute == name)
            return tag.substr(i, end - i);
        i = end + 1;
    }
}

bool scanList(std::string_view s, std::initializer_list<const char*> path, const char* item,
              ListSpans* out, const QString& partName, XlsxError* error,
              const std::function<void(std::string_view)>& onItem) {
    *out = {};
    const auto damaged = [&](const char* why) {
        *error = {XlsxError::Kind::Damaged,
                  partName + QStringLiteral(": ") + QString::fromUtf8(why)};
        return false;
    };
    // Offsets up to and including s.size() are stored in 32 bits, so the size itself has to fit.
    if (s.size() >= UINT32_MAX) {
        *error = {XlsxError::Kind::TooLarge, partName + QStringLiteral(": too large")};
        return false;
    }
    const std::vector<const char*> names(path);
    const size_t listLevel = names.size() - 1;
    size_t depth = 0;   // elements open around the current position
    // An element can extend the match only while depth == matched. With {"worksheet",
    // "sheetData"}, a sheetData inside <cols> is met at depth 2 with matched 1 and is ignored.
    size_t matched = 0; // of those, how many are the start of `path`
    bool inItem = false;
    size_t i = 0;
    while ((i = s.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = s.substr(i);
        if (const std::optional<Markup> markup = markupAt(s, i)) {
            if (markup->end == std::string_view::npos)
                return damaged(markup->kind == Markup::Kind::Comment ? "unterminated comment"
                               : markup->kind == Markup::Kind::CData ? "unterminated CDATA section"
                                                                     : "unterminated markup");
            i = markup->end;
        } else if (rest.starts_with("</")) {
            const size_t end = s.find('>', i + 2);
            if (end == std::string_view::npos || depth == 0)
                return damaged("unbalanced end tag");
            // End tag names are not compared with their start tags; only the nesting depth is
            // followed.
            --depth;
            if (out->found && matched == names.size() && depth == listLevel) {
                out->content.end = std::uint32_t(i); // the list ends: the rest is not scanned
                return true;
            }
            if (inItem && depth == names.size()) {
                out->items.back().end = std::uint32_t(end + 1);
                inItem = false;
            }
            // Leaving a path element gives up its match, so a later sibling of the same name can
            // be tried.
            if (depth < matched)
                matched = depth;
            i = end + 1;
        } else {
            const size_t j = startTagEnd(s, i);
            if (j == std::string_view::npos || s[j] != '>')
                return damaged("unterminated start tag");
            const std::string_view tag = s.substr(i, j + 1 - i);
            const bool selfClosing = s[j - 1] == '/';
            size_t nameEnd = 1;
            while (nameEnd < tag.size() && !isSpace(tag[nameEnd]) && tag[nameEnd] != '>' &&
                   tag[nameEnd] != '/')
                ++nameEnd;
            const std::string_view local = localOf(tag.substr(1, nameEnd - 1));
            if (!out->found && depth == matched && matched < names.size() &&
                local == names[matched]) {
                if (matched == listLevel) {
                    out->found = true;
                    if (selfClosing) {
                        out->empty = true;
                        out->content = {std::uint32_t(j + 1), std::uint32_t(j + 1)};
                        return true;
                    }
                    out->content.begin = std::uint32_t(j + 1);
                }
                // A self-closing element has no end tag to lower the count again, so it must not
                // raise it.
                if (!selfClosing)
                    ++matched;
            } else if (out->found && matched == names.size() && depth == names.size() &&
                       local == item) {
                // This end is final for a self-closing item; otherwise the matching end tag
                // overwrites it.
                out->items.push_back({std::uint32_t(i), std::uint32_t(j + 1)});
                if (onItem)
                    onItem(tag);
                inItem = !selfClosing;
            }
            if (!selfClosing)
                ++depth;
            i = j + 1;
        }
    }
    if (out->found)
        return damaged("the list is not closed");
    // A part without the list is a success, with `found` left false.
    return true;
}

bool parseChunk(std::string_view text, Span span, pugi::xml_document& doc, const QString& partName,
                XlsxError* error) {
    QByteArray wrapped;
    // The 7 extra bytes are "<w>" and "</w>".
    wrapped.reserve(qsizetype(span.size() + 7));
    wrapped.append("<w>").append(text.data() + span.begin, qsizetype(span.size())).append("</w>");
    if (!parse(wrapped, doc, partName, error))
        return false;
    // Text such as "</w><w>" would close the wrapper early and still parse, but it leaves a second
    // top-level node.
    if (doc.document_element().next_sibling()) {
        *error = {XlsxError::Kind::Damaged, partName + QStringLiteral(": malformed XML")};
        return false;
    }
    return true;
}

bool checkContent(std::string_view text, const ListSpans& list, const QString& partName,
                  XlsxError* error, const std::function<void(pugi::xml_node)>& visit,
                  size_t chunkBytes) {
    if (!list.found || list.empty)
        return true;
    size_t begin = list.content.begin;
    size_t next = 0; // the first item not yet in a chunk
    while (begin < list.content.end) {
        size_t end = list.content.end;
        // Cut after the item where the chunk passes its size, or at the end of the list.
        while (next < list.items.size() && list.items[next].end - begin < chunkBytes)
            ++next;
        if (next < list.items.size()) {
            end = list.items[next].end;
            ++next;
        }
        // The tree lasts for one pass of the loop, so `visit` must not keep nodes from it.
        pugi::xml_document doc;
        if (!parseChunk(text, {std::uint32_t(begin), std::uint32_t(end)}, doc, partName, error))
            return false;
        if (visit)
            visit(doc.document_element());
        begin = end;
    }
    return true;
}

} // namespace store::xml
