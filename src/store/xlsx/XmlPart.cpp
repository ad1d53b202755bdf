// SPDX-License-Identifier: GPL-3.0-or-later
#include "xlsx/XmlPart.h"

#include <cstring>
#include <string_view>

namespace store::xml {

namespace {

// Nesting depth check on the raw text; also refuses any <!DOCTYPE ...> (or other <! markup
// that is not a comment or CDATA), since entity declarations are a classic expansion attack.
bool scanStructure(std::string_view s, QString* why, XlsxError::Kind* kind) {
    // Open elements at this point of the scan: a start tag adds one, an end tag takes one off, and
    // a self-closing tag leaves it alone.
    int depth = 0;
    size_t i = 0;
    while ((i = s.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = s.substr(i);
        // Comments, CDATA and processing instructions are jumped over whole, so a '<' inside them
        // is not counted as an element.
        if (const std::optional<Markup> markup = markupAt(s, i)) {
            if (markup->kind == Markup::Kind::Declaration) {
                *why = QStringLiteral("document type declarations are not accepted");
                *kind = XlsxError::Kind::Unsupported;
                return false;
            }
            if (markup->end == std::string_view::npos)
                return true; // unterminated; the parser reports it
            i = markup->end;
        } else if (rest.starts_with("</")) {
            --depth;
            i += 2;
        } else {
            const size_t j = startTagEnd(s, i);
            if (j == std::string_view::npos)
                return true;
            // The order of the tests matters: ++depth runs only for a '>' not preceded by '/'. In
            // <a><b/></a> the depth goes 1, 1, 0. Exactly kMaxDepth levels pass; one more is
            // refused.
            if (s[j] == '>' && s[j - 1] != '/' && ++depth > kMaxDepth) {
                *why = QStringLiteral("elements nested deeper than %1").arg(kMaxDepth);
                *kind = XlsxError::Kind::TooLarge;
                return false;
            }
            // Resume on the character itself, not after it: when startTagEnd stopped at a '<',
            // that is the start of the next piece of markup and must still be seen.
            i = j;
        }
    }
    return true;
}

// Collects what pugixml prints. The library may call write() several times for one document, so
// each call appends to out.
struct StringWriter : pugi::xml_writer {
    std::string out;
    // The parser is fed text whose line ends are already normalised, so the only CR left in
    // the tree came from a character reference; write it as one so that it survives.
    void write(const void* data, size_t size) override {
        const char* p = static_cast<const char*>(data);
        const char* end = p + size;
        while (p < end) {
            // Copies whole runs between carriage returns: "a\rb" goes out as "a", "&#13;", "b".
            const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
            if (!cr) {
                out.append(p, end);
                break;
            }
            out.append(p, cr);
            out.append("&#13;");
            p = cr + 1;
        }
    }
};

} // namespace

// Recognises markup at `at` that is neither a start nor an end tag; those two give nullopt. The
// end is the offset just past the closing delimiter, or npos if it is missing. `at` must not
// exceed the text's size, or substr throws.
std::optional<Markup> markupAt(std::string_view text, size_t at) {
    const std::string_view rest = text.substr(at);
    const auto closedBy = [&](Markup::Kind kind, size_t open, std::string_view close) {
        // The search starts after the opening delimiter so that the two cannot share characters:
        // in "<!-->" the dashes do not close the comment. "<!--a-->" at 0 is searched from 4,
        // matches at 5 and ends at 8.
        const size_t end = text.find(close, at + open);
        return Markup{kind, end == std::string_view::npos ? end : end + close.size()};
    };
    if (rest.starts_with("<!--"))
        return closedBy(Markup::Kind::Comment, 4, "-->");
    if (rest.starts_with("<![CDATA["))
        return closedBy(Markup::Kind::CData, 9, "]]>");
    if (rest.starts_with("<?"))
        return closedBy(Markup::Kind::Instruction, 2, "?>");
    // Has to come after the comment and CDATA tests, since both of those also begin with "<!".
    if (rest.starts_with("<!"))
        return closedBy(Markup::Kind::Declaration, 2, ">");
    return std::nullopt;
}

// Expects `from` at the '<' of a tag and skips quoted attribute values: for <a b="x>y"> it returns
// 10, not 7. It also stops at an unquoted '<', so the caller must check which character it got;
// npos means the text ran out first.
size_t startTagEnd(std::string_view text, size_t from) {
    char quote = 0;
    for (size_t j = from + 1; j < text.size(); ++j) {
        const char c = text[j];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>' || c == '<') {
            return j;
        }
    }
    return std::string_view::npos;
}

// Each step relies on the one before: the byte order mark goes first, then non-UTF-8 input is
// refused, line ends are normalised, the structure is scanned, and only then is the tree built.
// `error` may be null. On failure doc may already hold a tree, as the encoding declaration is
// checked last.
bool parse(const QByteArray& bytes, pugi::xml_document& doc, const QString& partName,
           XlsxError* error) {
    const auto fail = [&](XlsxError::Kind kind, const QString& why) {
        if (error)
            *error = {kind, partName + QStringLiteral(": ") + why};
        return false;
    };
    std::string_view text(bytes.constData(), size_t(bytes.size()));
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // The zero byte test also catches UTF-16 without a byte order mark, where ASCII characters
    // carry a zero byte.
    if (text.starts_with("\xFE\xFF") || text.starts_with("\xFF\xFE") ||
        text.find('\0') != std::string_view::npos)
        return fail(XlsxError::Kind::Unsupported, QStringLiteral("not UTF-8 text"));

    // XML readers turn CR LF and lone CR into LF before parsing; pugixml does not do that
    // everywhere (processing instructions keep CR), so do it here once.
    std::string normalised;
    // The copy is made only when there is a CR. `normalised` lives outside this block because
    // `text` points into it afterwards.
    if (text.find('\r') != std::string_view::npos) {
        normalised.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') {
                normalised += '\n';
                if (i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            } else {
                normalised += text[i];
            }
        }
        text = normalised;
    }

    QString why;
    XlsxError::Kind kind = XlsxError::Kind::Damaged;
    // Done before load_buffer, so that a document nested too deeply is never built into a tree.
    if (!scanStructure(text, &why, &kind))
        return fail(kind, why);

    // parse_doctype is deliberately absent; pugixml never expands entities beyond the five
    // predefined ones and character references.
    const unsigned flags = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata |
                           pugi::parse_comments | pugi::parse_pi;
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
    // The offset counts in the text as parsed, without the byte order mark and with CR LF
    // shortened to one byte, so it can be lower than the position in the part.
    if (!result)
        return fail(XlsxError::Kind::Damaged, QStringLiteral("malformed XML (%1 at byte %2)")
                                                  .arg(QString::fromUtf8(result.description()))
                                                  .arg(result.offset));
    if (!doc.document_element())
        return fail(XlsxError::Kind::Damaged, QStringLiteral("no root element"));
    const pugi::xml_node decl = doc.first_child();
    if (decl.type() == pugi::node_declaration) {
        // A missing encoding attribute is accepted, and lower-casing lets "UTF-8" match.
        const QByteArray encoding = QByteArray(decl.attribute("encoding").value()).toLower();
        if (!encoding.isEmpty() && encoding != "utf-8" && encoding != "utf8")
            return fail(XlsxError::Kind::Unsupported,
                        QStringLiteral("declared encoding %1").arg(QString::fromLatin1(encoding)));
    }
    return true;
}

// Raw format adds no indentation or line breaks, so the whitespace kept by parse() stays as it
// was. The no-declaration flag only stops pugixml from adding a declaration of its own; one in the
// tree is still written.
std::string serialize(const pugi::xml_document& doc) {
    StringWriter writer;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    // A member is not moved implicitly on return; without std::move the whole text would be
    // copied.
    return std::move(writer.out);
}

// Prints the node with its subtree onto the end of *out. The string is moved into the writer and
// back, so the text already there is not copied.
void appendNode(const pugi::xml_node& node, std::string* out) {
    StringWriter writer;
    writer.out = std::move(*out);
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    *out = std::move(writer.out);
}

// Returns a pointer into its argument, valid only as long as that string: "x:row" gives "row".
const char* localName(const char* qualifiedName) {
    const char* colon = std::strrchr(qualifiedName, ':');
    return colon ? colon + 1 : qualifiedName;
}

// Compares the local name only; the namespace behind the prefix is not looked at. A null node
// gives false.
bool is(const pugi::xml_node& node, const char* local) {
    return node.type() == pugi::node_element && std::strcmp(localName(node.name()), local) == 0;
}

// Looks at direct children only and returns a null node if none matches. With nextSibling() it
// walks the children of one name, passing over others in between.
pugi::xml_node child(const pugi::xml_node& parent, const char* local) {
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
        if (is(n, local))
            return n;
    return {};
}

pugi::xml_node nextSibling(const pugi::xml_node& node, const char* local) {
    for (pugi::xml_node n = node.next_sibling(); n; n = n.next_sibling())
        if (is(n, local))
            return n;
    return {};
}

// The first match in document order wins, whatever its prefix, so asking for "id" also finds
// "r:id".
pugi::xml_attribute attribute(const pugi::xml_node& node, const char* local) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(localName(a.name()), local) == 0)
            return a;
    return {};
}

// The colon is included, so a local name can be appended directly: "x:row" gives "x:", "row" gives
// an empty string.
std::string prefixOf(const pugi::xml_node& node) {
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string(name, size_t(colon - name) + 1) : std::string();
}

// Keeps child elements in the order a schema asks for. `before` lists, ended by a null pointer,
// the local names that must follow the new element. With children a, c, d and the list c, d, a new
// b lands between a and c; with no match it goes last. It takes the parent's prefix so that it
// falls in the same namespace.
pugi::xml_node insertChildBefore(pugi::xml_node parent, const char* local,
                                 const char* const* before) {
    const std::string name = prefixOf(parent) + local;
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
        // Processing instructions have names too, and must not be taken for one of the listed
        // elements.
        if (n.type() != pugi::node_element)
            continue;
        for (const char* const* b = before; *b; ++b)
            if (std::strcmp(localName(n.name()), *b) == 0)
                return parent.insert_child_before(name.c_str(), n);
    }
    return parent.append_child(name.c_str());
}

} // namespace store::xml
