// SPDX-License-Identifier: GPL-3.0-or-later
// A whole visit to the rapid-tap corner on real widgets, from the main menu to
// the ranking workbook on disk, and the registrations that carry empty texts.

#include "Harness.h"
#include "OpenpyxlRow.h"
#include "RequiredTools.h"

#include "book/RankingBook.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Row {
    QString name;
    qint16 score = 0;
    QString comment;
};

// Place one of the rapid-tap ranking as the workbook file holds it.
Row firstPlace(const QString& path) {
    Row row;
    const store::Outcome outcome = store::RankingBook(path).read([&](const store::Sheet& s) {
        row = {s.text(2, 7), s.score(2, 8), s.text(2, 9)};
    });
    EXPECT_TRUE(outcome.ok()) << outcome.detail.toStdString();
    return row;
}

// Plays a game of `taps` taps from the corner menu up to the result screen.
void playGame(Harness& h, int taps) {
    h.click("renda", "Command1");
    h.click("rendamain", "Command1");
    for (int i = 0; i < taps; ++i)
        h.click("rendamain", "Command3");
    for (int second = 0; second < 10; ++second)
        h.advance(1000);
}

} // namespace

TEST(RendaEndToEnd, TapsFromTheMainMenuEndInPlaceOneOfTheWorkbook) {
    Harness h;
    h.open("main");
    h.click("main", "Command1");
    ASSERT_EQ(h.openScreens(), QStringList{"renda"});
    playGame(h, 37);
    ASSERT_EQ(h.openScreens(), QStringList{"rendahyouka"});
    EXPECT_EQ(h.c("rendahyouka", "Label3").caption(), u"37"_s);
    EXPECT_EQ(h.c("rendahyouka", "Label6").caption(), u"ミジンコ"_s);
    EXPECT_EQ(h.beeper.count, 1 + 37); // the main menu's button beeps too

    h.advance(1000);
    h.boxes.answers.push_back(u"たろう"_s);
    h.click("rendahyouka", "Command3");
    EXPECT_EQ(h.boxes.prompts, QStringList{u"名前を入力してください"_s});
    EXPECT_EQ(h.openScreens(), QStringList{"renrank"});
    EXPECT_TRUE(h.boxes.messages.isEmpty()) << h.boxes.messages.join(u" | "_s).toStdString();

    const Row row = firstPlace(h.rankingPath());
    EXPECT_EQ(row.name, u"たろう"_s);
    EXPECT_EQ(row.score, 37);
    EXPECT_EQ(row.comment, u"ミジンコ"_s);

    // An independent reader of the file sees the same row.
    const auto cells = openpyxlRow(h.rankingPath(), 2, 7);
    if (!cells)
        SKIP_WITHOUT_TOOL("/usr/bin/python3 with openpyxl is not installed");
    EXPECT_EQ(*cells, (QStringList{u"'たろう'"_s, u"37"_s, u"'ミジンコ'"_s}));
}

TEST(RendaEndToEnd, CancelledNameAndAScoreWithoutTitleAreRegisteredEmpty) {
    Harness h;
    h.open("renda");
    playGame(h, 15);
    EXPECT_EQ(h.c("rendahyouka", "Label6").caption(), QString());
    h.advance(1000);
    h.click("rendahyouka", "Command3"); // no answer queued: the box is cancelled
    EXPECT_EQ(h.boxes.prompts.size(), 1);
    EXPECT_EQ(h.openScreens(), QStringList{"renrank"});

    const Row row = firstPlace(h.rankingPath());
    EXPECT_EQ(row.name, QString());
    EXPECT_EQ(row.score, 15);
    EXPECT_EQ(row.comment, QString());
}
