// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook as other processes see it: copies of the game registering at the same moment,
// and an independent reader (openpyxl) opening what the store wrote.

#include "book/Corner.h"
#include "book/RankingBook.h"
#include "store/XlsxTestSupport.h"
#include "xlsx/CellText.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace store {
namespace {

TEST(RankingBookProcesses, SimultaneousRegistrationsThroughTheFileAndALinkToItAllLand) {
    QTemporaryDir dir;
    const QString path = dir.filePath("shared/ranking.xlsx");
    ASSERT_TRUE(QDir(dir.path()).mkdir("shared"));
    // The workbook must exist before the processes start, because half of them reach it through
    // the link made below, which would otherwise point at nothing.
    ASSERT_TRUE(RankingBook(path).open(0).ok());
    QDir(dir.path()).mkdir("other");
    // The link lies in another folder under another name, so a lock placed beside the link instead
    // of beside its target would not keep the two groups of processes apart.
    const QString link = dir.filePath("other/link.xlsx");
    ASSERT_TRUE(QFile::link(path, link));
    // Names beginning with =, + or - check that a player's text comes back as text and does not
    // turn into a formula or number.
    struct Entry {
        Corner corner;
        QString name;
        int score;
    };
    // Listed in the order expected on the board.
    const std::vector<Entry> entries = {
        {Corner::Mole, "もぐら上手", 30}, {Corner::Mole, "ｼｮﾎﾞｰﾝ", 20},
        {Corner::Mole, "=だれ", 10},      {Corner::Renda, "れんだ王", 250},
        {Corner::Renda, "+プラス", 150},  {Corner::Renda, "ふつう", 50},
        {Corner::Slot, "大当たり", 777},  {Corner::Slot, "-マイナス", 5},
        {Corner::Slot, "はずれ", -3},
    };
    std::vector<std::unique_ptr<QProcess>> processes;
    for (size_t i = 0; i < entries.size(); ++i) {
        // With nine entries the index runs 0, 4, 8, 3, 7, 2, 6, 1, 5 and so reaches each entry
        // once. That works because 4 and 9 share no factor; a list of even length would repeat
        // some entries and skip others.
        const Entry& e = entries[(i * 4) % entries.size()]; // start them out of order
        auto p = std::make_unique<QProcess>();
        // Odd turns go through the link and even ones through the file itself.
        p->start(TOOL_ranking_register, {i % 2 ? link : path, cornerKey(e.corner), e.name,
                                         QString::number(e.score), "コメント" + e.name});
        // QProcess can be neither copied nor moved, hence the pointers. The objects must also
        // outlive this loop, since destroying one kills a process that is still running.
        processes.push_back(std::move(p));
    }
    // Waiting starts only after the last process has been launched, so that their registrations
    // overlap.
    for (auto& p : processes) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    ASSERT_TRUE(RankingBook(path)
                    .read([&](const Sheet& s) {
                        for (size_t i = 0; i < entries.size(); ++i) {
                            const Columns c = columnsOf(entries[i].corner);
                            // This fits only while the list is grouped by corner with kPlaces
                            // entries for each. With three places, i = 4 gives 4 % 3 = 1, the
                            // second row of the second corner.
                            const int row = kFirstRow + int(i % kPlaces);
                            EXPECT_EQ(s.text(row, c.name), entries[i].name);
                            EXPECT_EQ(s.score(row, c.score), entries[i].score);
                            EXPECT_EQ(s.text(row, c.comment), "コメント" + entries[i].name);
                        }
                    })
                    .ok());
}

// Prints the active sheet as JSON: its title and each non-empty cell's value as openpyxl reads
// it ("raw") and after openpyxl's own _xHHHH_ decoding ("decoded"), which it does not apply
// when reading cells.
constexpr char kReadWithOpenpyxl[] = R"(
import json, sys, openpyxl
from openpyxl.utils.escape import unescape
ws = openpyxl.load_workbook(sys.argv[1]).active
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            v = c.value
            cells[c.coordinate] = {"raw": v, "decoded": unescape(v) if isinstance(v, str) else v,
                                   "type": c.data_type}
print(json.dumps({"title": ws.title, "cells": cells}))
)";

// Also false when there is no such interpreter: the process then never starts and waitForFinished
// fails. A missing module makes Python exit with code 1.
bool haveOpenpyxl() {
    QProcess probe;
    probe.start("/usr/bin/python3", {"-c", "import openpyxl"});
    return probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

QJsonObject readWithOpenpyxl(const QString& path) {
    QProcess python;
    // What follows the script after -c reaches it as sys.argv[1].
    python.start("/usr/bin/python3", {"-c", kReadWithOpenpyxl, path});
    // A function that returns a value cannot use ASSERT, so a failure is recorded here and the
    // caller gets an object without the expected keys. json.dumps writes non-ASCII characters as
    // escapes, so Python's output encoding does not matter.
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

TEST(RankingBookProcesses, OpenpyxlReadsWhatTheStoreWrote) {
    if (!haveOpenpyxl())
        GTEST_SKIP() << "/usr/bin/python3 has no openpyxl";
    QTemporaryDir dir;
    const QString path = dir.filePath("ranking.xlsx");
    RankingBook book(path);
    ASSERT_TRUE(book.open().ok());
    // The fresh workbook is read before anything is entered: its title must be there and no cell
    // may have a value.
    const QJsonObject fresh = readWithOpenpyxl(path);
    EXPECT_EQ(fresh["title"].toString(), "ランキング");
    EXPECT_TRUE(fresh["cells"].toObject().isEmpty());

    // Texts that are easily changed on the way: a leading sign that could make a formula, outer
    // blanks, line breaks, a control character XML cannot hold, and "_x0041_", which looks like an
    // escape already and has to come back as these seven characters, not as "A".
    const QString texts[] = {
        "たろう",
        "=1+1",
        "ｼｮﾎﾞｰﾝ",
        "😀👍🏽",
        "  blanks  ",
        "a\nb",
        "a\r\nb",
        "_x0041_",
        QString(QChar(0x7F)),
        QString(QChar(0x3000)) + "全角",
        QString(QChar(0xF8F0)),
        QString(QChar(0x01)) + "ctl",
        "@at",
        "-3",
        "+x",
    };
    const double numbers[] = {80, -3, 29.5};
    ASSERT_TRUE(book.modify(
                        [&](Sheet& s) {
                            int col = 1;
                            for (const QString& t : texts)
                                s.setText(2, col++, t);
                            col = 1;
                            for (double n : numbers)
                                s.setNumber(3, col++, n);
                        },
                        0)
                    .ok());

    const QJsonObject cells = readWithOpenpyxl(path)["cells"].toObject();
    int col = 0;
    for (const QString& t : texts) {
        // The column is a single letter, so neither list may grow beyond 26 items. The 15 texts
        // fill A2 to O2 and the three numbers A3 to C3.
        const QString ref = QChar('A' + col++) + QStringLiteral("2");
        const QJsonObject cell = cells[ref].toObject();
        // openpyxl gives a formula the type "f", so "s" for "=1+1" shows that it was stored as
        // text.
        EXPECT_EQ(cell["type"].toString(), "s") << ref.toStdString();
        EXPECT_EQ(cell["decoded"].toString(), t) << ref.toStdString();
        if (escapeCellText(t) == t) { // nothing escaped: openpyxl's value is the text itself
            EXPECT_EQ(cell["raw"].toString(), t) << ref.toStdString();
        }
    }
    col = 0;
    for (double n : numbers) {
        const QJsonObject cell = cells[QChar('A' + col++) + QStringLiteral("3")].toObject();
        EXPECT_EQ(cell["type"].toString(), "n");
        EXPECT_EQ(cell["raw"].toDouble(), n);
    }
    // 15 texts and 3 numbers make 18 cells. One more would be a stray value, one fewer a text that
    // was dropped.
    EXPECT_EQ(cells.size(), qsizetype(std::size(texts) + std::size(numbers)));
}

} // namespace
} // namespace store
