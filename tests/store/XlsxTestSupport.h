// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers for the ranking store tests: building and taking apart .xlsx archives with libzip
// directly (independently of the code under test) and small file utilities.

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <map>
#include <utility>
#include <vector>

#include <ostream>

// Lets test failures show QStrings and QByteArrays as text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << '"' << (b.size() > 300 ? b.left(300).toStdString() + "..." : b.toStdString()) << '"';
}

namespace store::test {

using Entries = std::vector<std::pair<QString, QByteArray>>;

// A zip archive holding `entries` in order (deflated).
QByteArray makeZip(const Entries& entries);
// All entries of an archive, in order, inflated. Fails the current test on a bad archive.
Entries unzip(const QByteArray& archive);
QByteArray entry(const QByteArray& archive, const QString& name);

QByteArray readFile(const QString& path);
// Every file and folder under `folder` (relative path -> bytes, "<dir>" for folders).
std::map<QString, QByteArray> snapshot(const QString& folder);
void writeFile(const QString& path, const QByteArray& bytes);

// The parts of a minimal one-sheet workbook whose worksheet body (what goes inside
// <worksheet>) is `sheetBody`; `sharedStrings` are the <si> items if any.
Entries minimalWorkbook(const QByteArray& sheetBody, const QByteArray& sharedStrings = {});
QByteArray minimalWorkbookZip(const QByteArray& sheetBody, const QByteArray& sharedStrings = {});

// The <c> element at `ref` ("B2") in a worksheet's XML, found by an independent walk that
// honours rows and cells without r; empty node if absent. `doc` keeps the parsed part.
pugi::xml_node findCell(pugi::xml_document& doc, const QByteArray& sheetXml, const QString& ref);

// Every cell of a worksheet as (row, column) -> serialised <c> element without its r attribute.
std::vector<std::pair<std::pair<int, int>, std::string>> allCells(const QByteArray& sheetXml);

} // namespace store::test
