// SPDX-License-Identifier: GPL-3.0-or-later
// The list reader sees a part's text in pieces cut anywhere, as the inflater hands them on: what
// it finds must not depend on where the cuts fall.

#include "xlsx/XmlScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using store::XlsxError;
using store::xml::ListReader;

// Outcome of one read. Text handed to outside and between is joined up, so the number of calls it
// came in leaves no trace; items and tags grow together, so tags[i] belongs to items[i].
struct Found {
    std::string outside, between;
    std::vector<std::string> items, tags;
    bool ok = false;
    XlsxError::Kind kind = XlsxError::Kind::Damaged;
};

// Reads `text` in pieces of `size` bytes (all at once for 0).
Found readInPieces(const std::string& text, size_t size) {
    Found f;
    ListReader reader({"worksheet", "sheetData"}, "row", QStringLiteral("sheet"));
    reader.outside = [&](std::string_view t) {
        f.outside += t;
        return true;
    };
    reader.between = [&](std::string_view t) {
        f.between += t;
        return true;
    };
    reader.item = [&](std::string_view item, std::string_view tag) {
        f.items.emplace_back(item);
        f.tags.emplace_back(tag);
        return true;
    };
    XlsxError error;
    const size_t step = size ? size : std::max<size_t>(text.size(), 1);
    // A size of 0 makes the step the whole length, giving one pass; the lower bound of 1 keeps the
    // step from being zero for an empty text.
    f.ok = true;
    for (size_t at = 0; f.ok && at < text.size(); at += step)
        f.ok = reader.feed(std::string_view(text).substr(at, step), false, &error);
    // The empty last piece says that the text is over, which is when a list still open can be told
    // from one whose rest is yet to come. After a failure it is skipped, so the first error is the
    // one kept.
    if (f.ok)
        f.ok = reader.feed({}, true, &error);
    f.kind = error.kind;
    return f;
}

// Size 1 cuts between every two bytes, so also inside <!--, ]]> and ?>.
constexpr size_t kPieces[] = {1, 2, 3, 5, 7, 64, 0};

TEST(XmlListReader, FindsTheSameItemsWhereverThePiecesAreCut) {
    // The names are prefixed although the reader is asked for plain ones, a comment holds a false
    // list start, and the quoted > must not end the list's tag.
    const std::string head =
        "<?xml version=\"1.0\"?><x:worksheet xmlns:x=\"m\"><!-- <sheetData> -->"
        "<x:dimension ref=\"A1\"/><x:sheetData a='>'>";
    // False row ends sit in CDATA, in a processing instruction and in a comment; the second row
    // closes itself and has <? in an attribute.
    const std::string rows[] = {
        "<x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t><![CDATA[</x:row>]]></x:t></x:is>"
        "</x:c></x:row>",
        "<x:row r=\"2\" a=\"<?\"/>",
        "<x:row r=\"3\"><x:c><x:v>1</x:v></x:c><?pi </x:row> ?><!-- </x:row> --></x:row>",
    };
    const std::string gaps[] = {"\n  ", "<!-- a <x:row> in a comment -->", "\n"};
    // The second list has a row too, but it counts as outside: items come from the first list
    // alone.
    const std::string tail = "</x:sheetData><x:sheetData><x:row/></x:sheetData></x:worksheet>";
    std::string text = head;
    for (int i = 0; i < 3; ++i)
        text += gaps[i] + rows[i];
    text += tail;

    for (const size_t size : kPieces) {
        SCOPED_TRACE(size);
        const Found f = readInPieces(text, size);
        ASSERT_TRUE(f.ok);
        // The list's own start and end tags belong to outside, so outside and between together
        // with the items account for the whole text.
        EXPECT_EQ(f.outside, head + tail);
        EXPECT_EQ(f.between, gaps[0] + gaps[1] + gaps[2]);
        ASSERT_EQ(f.items.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.items[size_t(i)], rows[i]);
        // A self-closing row is its own tag, while the third row's tag ends at the first >.
        EXPECT_EQ(f.tags[1], rows[1]);
        EXPECT_EQ(f.tags[2], "<x:row r=\"3\">");
    }
}

TEST(XmlListReader, ReportsDamageWhereverThePiecesAreCut) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"unterminated comment", "<worksheet><sheetData><row/><!-- </sheetData></worksheet>"},
        {"unterminated CDATA", "<worksheet><sheetData><row><![CDATA[ </row></sheetData>"},
        {"list never closed", "<worksheet><sheetData><row></row>"},
        {"unterminated start tag", "<worksheet><sheetData><row r=\"1>"},
        {"stray end tag", "</worksheet>"},
    };
    for (const auto& c : cases)
        for (const size_t size : kPieces) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(size));
            const Found f = readInPieces(c.text, size);
            EXPECT_FALSE(f.ok);
            EXPECT_EQ(f.kind, XlsxError::Kind::Damaged);
        }
}

TEST(XmlListReader, PassesAPartWithoutTheListOnAsOutside) {
    for (const std::string text : {
             "<worksheet><sheetPr/><sheetData/><cols/></worksheet>",
             // A list in a second top-level element is not the document's: the parser keeps the
             // first one, whose rows a save would otherwise write elsewhere.
             "<worksheet><sheetDat_/></worksheet>#<worksheet><sheetData><row/></sheetData>"
             "</worksheet>",
         })
        for (const size_t size : kPieces) {
            const Found f = readInPieces(text, size);
            ASSERT_TRUE(f.ok);
            // Neither a self-closing list nor a name differing in its last letter gives items, and
            // the text comes through byte for byte.
            EXPECT_EQ(f.outside, text);
            EXPECT_TRUE(f.items.empty());
        }
}

} // namespace
