// SPDX-License-Identifier: GPL-3.0-or-later
// Names and comments typed in Japanese through ibus and Anthy, as a player on
// a Japanese desktop types them: romaji on the real keyboard, converted and
// committed in the game's own input boxes, registered from each ranked
// corner's result screen and read back from the workbook by openpyxl.
// Runs on the X display and ibus daemon that ibus_session.sh prepares.

#include "ImeTypist.h"
#include "OpenpyxlRow.h"
#include "RequiredTools.h"

#include "forms/QtServices.h"
#include "forms/TestServices.h"
#include "shell/Game.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Corner {
    const char* result; // the result screen
    const char* button; // its registration button
    const char* board;  // the register board it opens
    int nameColumn;     // of the corner's three columns in the workbook
    qint16 score;
    std::deque<ImeTypist::Word> words; // typed into the boxes, in order
    const char* title;                 // the comment when only a name is asked for
};

// "mogurahyouka_yamada_tanoshii": the screen and the words typed.
std::string nameOf(const Corner& corner) {
    std::string name = corner.result;
    for (const ImeTypist::Word& word : corner.words)
        name += "_" + word.romaji.toStdString();
    return name;
}

void PrintTo(const Corner& corner, std::ostream* out) {
    *out << nameOf(corner);
}

// Each word its own reading, so that what Anthy learns from one conversion
// cannot change another. Some boxes are accepted with a click on OK while the
// conversion is still on show, uncommitted.
const ImeTypist::Word kYamamoto{u"yamamoto"_s, u"やまもと"_s};
const ImeTypist::Word kYamada{u"yamada"_s, u"やまだ"_s};
const ImeTypist::Word kTanoshii{u"tanoshii"_s, u"たのしい"_s, true};
const ImeTypist::Word kNakamura{u"nakamura"_s, u"なかむら"_s, true};
const ImeTypist::Word kNihongo{u"nihongo"_s, u"にほんご"_s};
const ImeTypist::Word kSakura{u"sakura"_s, u"さくら"_s, true};

class InputMethodEndToEnd : public ::testing::TestWithParam<Corner> {};

TEST_P(InputMethodEndToEnd, NamesTypedInJapaneseReachTheWorkbook) {
    const Corner& corner = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ランキング.xlsx"_s);
    // The boxes are the player's; time moves only when the test says, and no
    // game is played: the result screen opens on a given score.
    forms::VirtualClock clock;
    forms::QtBoxes boxes;
    forms::CountingBeeper beeper;
    forms::Random random{42, [] { return quint64(1234); }};
    shell::Game game({clock, boxes, beeper, random}, path);
    game.shared().score = corner.score;
    game.runtime().open(QString::fromLatin1(corner.result));
    clock.advance(1000); // the result's buttons wait a second
    auto* button = qobject_cast<QAbstractButton*>(
        game.runtime().screen(QString::fromLatin1(corner.result)).c(corner.button).widget());
    ASSERT_TRUE(button && button->isEnabled());

    // Pressed from the event loop, as a click would be: the boxes it opens
    // run their own loops, in which the typist works.
    ImeTypist typist(corner.words);
    QTimer::singleShot(0, button, &QAbstractButton::click);
    forms::Screen& board = game.runtime().screen(QString::fromLatin1(corner.board));
    // The wait ends early on a failure; its limit only guards against a hang.
    const bool finished =
        QTest::qWaitFor([&] { return board.isOpen() || !typist.failure().isEmpty(); }, 120'000);
    const std::string log = typist.log().join(u" | "_s).toStdString();
    ASSERT_TRUE(finished) << log;
    ASSERT_TRUE(typist.failure().isEmpty()) << log;
    ASSERT_TRUE(typist.done()) << log;
    ASSERT_TRUE(board.isOpen()) << log;

    // Place one holds the texts exactly as the boxes held them.
    const QStringList& typed = typist.committed();
    ASSERT_EQ(typed.size(), qsizetype(corner.words.size())) << log;
    const QString name = typed.front();
    const QString comment = typed.size() > 1 ? typed.back() : QString::fromUtf8(corner.title);
    EXPECT_EQ(board.c("na", 0).caption(), name);
    EXPECT_EQ(board.c("komen", 0).caption(), comment);
    const auto cells = openpyxlRow(path, 2, corner.nameColumn);
    if (!cells)
        SKIP_WITHOUT_TOOL("/usr/bin/python3 with openpyxl is not installed");
    EXPECT_EQ(*cells, (QStringList{u"'%1'"_s.arg(name), QString::number(corner.score),
                                   u"'%1'"_s.arg(comment)}))
        << log;
}

INSTANTIATE_TEST_SUITE_P(
    Corners, InputMethodEndToEnd,
    ::testing::Values(
        // The rapid-tap result asks for the name alone; the title is the comment.
        Corner{"rendahyouka", "Command3", "renrank", 7, 42, {kYamamoto}, "ゲス"},
        Corner{"rendahyouka", "Command3", "renrank", 7, 42, {kSakura}, "ゲス"},
        Corner{"mogurahyouka", "Command2", "mogurarank", 2, 37, {kYamada, kTanoshii}, ""},
        Corner{"surotoseiseki", "Command2", "surotorank", 12, 25, {kNakamura, kNihongo}, ""}),
    [](const auto& info) { return nameOf(info.param); });

} // namespace
