// SPDX-License-Identifier: GPL-3.0-or-later
#include "xlsx/XmlScan.h"

#include "xlsx/XmlPart.h"

#include <algorithm>
#include <cstring>

namespace store::xml {

namespace {

// Follows one list through XML text that arrives in pieces, and reads attributes or parses chunks
// out of such text. ListReader::feed appends each piece to a buffer, scans tag by tag from where
// it last stopped, and tracks the depth and how much of the path is open. Text goes to the outside
// or between callback and whole items to the item callback, after which the buffer drops what was
// handed on. The callbacks have to be set before the first feed, as text that meets an unset one
// is passed over.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view localOf(std::string_view name) {
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

} // namespace

// Walks the attributes from left to right and returns a view into `tag`, so the tag's text must
// outlive the result. In a c tag with r="B2" s="3", looking for s skips r's value up to its
// closing quote and then returns 3. An absent attribute, an empty value and a malformed tag all
// give an empty view.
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

ListReader::ListReader(std::vector<std::string> path, std::string item, QString partName)
    : names_(std::move(path)), item_(std::move(item)), partName_(std::move(partName)) {}

// The result is false in every case, so that callers can report and leave in one statement.
bool ListReader::damaged(const char* why, XlsxError* error) const {
    *error = {XlsxError::Kind::Damaged, partName_ + QStringLiteral(": ") + QString::fromUtf8(why)};
    return false;
}

// Hands buf_[emitted_, end) to `to`.
bool ListReader::handOn(const Text& to, size_t end) {
    // Without a callback the text is dropped, but emitted_ still moves on as if it had been taken.
    if (end > emitted_ && to && !to(std::string_view(buf_).substr(emitted_, end - emitted_)))
        stopped_ = true;
    emitted_ = std::max(emitted_, end);
    return !stopped_;
}

bool ListReader::feed(std::string_view piece, bool last, XlsxError* error) {
    if (stopped_)
        return false;
    buf_.append(piece);
    // Made after the append, which may move the buffer. Callbacks get views into buf_, which the
    // erase below invalidates, so they must copy what they want to keep.
    const std::string_view s(buf_);
    // The depth just outside the list: 1 for worksheet/sheetData, whose items start at depth 2.
    // The path needs at least one name, or this would wrap around.
    const size_t listLevel = names_.size() - 1;
    size_t i = at_;
    // Stops the scan at an unfinished token: with more text to come it is read again whole.
    const auto unfinished = [&](const char* why) { return last ? damaged(why, error) : true; };
    bool waiting = false;
    while (state_ != State::After && (i = s.find('<', i)) != std::string_view::npos) {
        if (const std::optional<Markup> markup = markupAt(s, i)) {
            if (markup->end == std::string_view::npos) {
                if (!unfinished(markup->kind == Markup::Kind::Comment ? "unterminated comment"
                                : markup->kind == Markup::Kind::CData ? "unterminated CDATA section"
                                                                      : "unterminated markup"))
                    return false;
                waiting = true;
                break;
            }
            i = markup->end;
        } else if (s.substr(i).starts_with("</")) {
            const size_t end = s.find('>', i + 2);
            if (end == std::string_view::npos) {
                if (!unfinished("unbalanced end tag"))
                    return false;
                waiting = true;
                break;
            }
            if (depth_ == 0)
                return damaged("unbalanced end tag", error);
            --depth_;
            // depth_ is already lowered here, so only the list's own end tag brings it to
            // listLevel. That tag is not handed to `between`; it goes to `outside` with the rest.
            if (state_ == State::InList && depth_ == listLevel) {
                // The list ends: the rest is passed on unscanned.
                if (!handOn(between, i))
                    return false;
                state_ = State::After;
                break;
            }
            // An element of the same name nested in the item closes at a greater depth, so only
            // the item's own end tag gets here.
            if (inItem_ && depth_ == names_.size()) {
                inItem_ = false;
                emitted_ = end + 1;
                if (item && !item(s.substr(itemBegin_, end + 1 - itemBegin_),
                                  s.substr(itemBegin_, itemTagEnd_ - itemBegin_))) {
                    stopped_ = true;
                    return false;
                }
            }
            // A path element has closed, so a later sibling of that name may match again. With the
            // path a/b/c, the end of a first b lowers matched_ from 2 to 1, and a second b can
            // still lead to c.
            if (depth_ < matched_)
                matched_ = depth_;
            i = end + 1;
        } else {
            const size_t j = startTagEnd(s, i);
            if (j == std::string_view::npos) {
                if (!unfinished("unterminated start tag"))
                    return false;
                waiting = true;
                break;
            }
            if (s[j] != '>')
                return damaged("unterminated start tag", error);
            const std::string_view tag = s.substr(i, j + 1 - i);
            const bool selfClosing = s[j - 1] == '/';
            size_t nameEnd = 1;
            while (nameEnd < tag.size() && !isSpace(tag[nameEnd]) && tag[nameEnd] != '>' &&
                   tag[nameEnd] != '/')
                ++nameEnd;
            const std::string_view local = localOf(tag.substr(1, nameEnd - 1));
            // Only the document element can hold the list: a second element at the top is
            // no part of the document.
            const bool secondRoot = depth_ == 0 && rootSeen_;
            if (depth_ == 0)
                rootSeen_ = true;
            // Equal depth_ and matched_ mean that every open element belongs to the path. A
            // sheetData inside some other child of worksheet has depth 2 with matched_ 1 and is
            // passed over.
            if (state_ == State::Before && !secondRoot && depth_ == matched_ &&
                matched_ < names_.size() && local == names_[matched_]) {
                if (matched_ == listLevel) {
                    if (!handOn(outside, j + 1))
                        return false;
                    state_ = selfClosing ? State::After : State::InList;
                }
                if (!selfClosing) {
                    ++matched_;
                    // Drops the names left by an earlier branch that matched this far but closed
                    // without the list.
                    pathTags_.resize(matched_ - 1);
                    pathTags_.emplace_back(tag.substr(1, nameEnd - 1));
                }
            } else if (state_ == State::InList && !inItem_ && depth_ == names_.size() &&
                       local == item_) {
                if (!handOn(between, i))
                    return false;
                itemBegin_ = i;
                itemTagEnd_ = j + 1;
                if (selfClosing) {
                    emitted_ = j + 1;
                    if (item && !item(tag, tag)) {
                        stopped_ = true;
                        return false;
                    }
                } else {
                    inItem_ = true;
                }
            }
            if (!selfClosing)
                ++depth_;
            i = j + 1;
        }
    }
    // When no token is cut off, the remaining text can be handed on whole; this also replaces the
    // npos left by a failed find. When waiting, i stays at the '<' of the unfinished token.
    if (state_ == State::After || !waiting)
        i = s.size();
    if (!inItem_ && !handOn(state_ == State::InList ? between : outside, i))
        return false;
    if (last && state_ == State::InList)
        return damaged("the list is not closed", error);
    // Keep only what is not handed on yet.
    const size_t keep = inItem_ ? itemBegin_ : emitted_;
    // The offsets move down with the text. If an item begins at 2 and scanning stopped at 7, two
    // characters go and at_ becomes 5. The item offsets may be stale and smaller than keep, so
    // std::min stops them at zero.
    buf_.erase(0, keep);
    at_ = i - keep;
    emitted_ -= keep;
    itemBegin_ -= std::min(itemBegin_, keep);
    itemTagEnd_ -= std::min(itemTagEnd_, keep);
    return true;
}

bool parseChunk(std::string_view text, pugi::xml_document& doc, const QString& partName,
                XlsxError* error) {
    QByteArray wrapped;
    // The 7 is the wrapper's own length, 3 characters for its start tag and 4 for its end tag.
    wrapped.reserve(qsizetype(text.size() + 7));
    wrapped.append("<w>").append(text.data(), qsizetype(text.size())).append("</w>");
    if (!parse(wrapped, doc, partName, error))
        return false;
    // Text that closes the wrapper itself and opens another would leave two elements at the top,
    // and callers looking only at the document element would miss the second.
    if (doc.document_element().next_sibling()) {
        *error = {XlsxError::Kind::Damaged, partName + QStringLiteral(": malformed XML")};
        return false;
    }
    return true;
}

} // namespace store::xml
