// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the workbook reader: the archive, locating the active sheet, reading
// the corner cells, and patching them. Whatever it saves must load again with the new cells.
//
// An input starting with 'P' is taken as an archive as it would sit on disk. Any other input
// is a list of parts, "name\ncontent" records separated by NUL bytes, which is zipped first,
// so that mutations reach the XML instead of dying on the archive's checksums.

#include "ranking/RankingTable.h"
#include "book/Corner.h"
#include "xlsx/Xlsx.h"
#include "zip/ZipArchive.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace store;

namespace {

QByteArray archiveFromParts(const QByteArray& input) {
    std::vector<std::pair<QString, std::string>> parts;
    for (const QByteArray& record : input.split('\0')) {
        const qsizetype newline = record.indexOf('\n');
        if (newline <= 0)
            continue;
        parts.emplace_back(QString::fromUtf8(record.left(newline)),
                           record.mid(newline + 1).toStdString());
    }
    return store::zip::build(parts);
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray archive = size > 0 && data[0] == 'P' ? input : archiveFromParts(input);

    Workbook book;
    XlsxError error;
    if (!book.load(archive, &error))
        return 0;
    Sheet& sheet = book.sheet();
    (void)ranking::formatRankingTable(sheet);
    for (const Corner corner : kAllCorners) {
        const Columns c = columnsOf(corner);
        for (int row = kFirstRow; row < kFirstRow + kPlaces; ++row) {
            (void)sheet.text(row, c.name);
            (void)sheet.number(row, c.score);
        }
    }

    sheet.setText(2, 2, QStringLiteral("=ふざ"));
    sheet.setNumber(2, 3, 29.5);
    sheet.setText(4, 14, QStringLiteral("_x0041_\r\n"));
    QByteArray saved;
    if (!book.save(&saved, &error))
        return 0;
    Workbook again;
    check(again.load(saved, &error));
    check(again.sheet().text(2, 2) == QStringLiteral("=ふざ"));
    check(again.sheet().score(2, 3) == 30);
    check(again.sheet().text(4, 14) == QStringLiteral("_x0041_\r\n"));
    return 0;
}
