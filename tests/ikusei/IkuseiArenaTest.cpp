// SPDX-License-Identifier: GPL-3.0-or-later
// The arena on the virtual clock: READY and GO!, the blows of each form
// against each opponent, the special move's flashes, the opponent's attacks,
// the recoil, the win and the loss, and the screens stacked beneath.

#include "Harness.h"

#include "forms/Caption.h"
#include "ikusei/IkuseiArena.h"

#include <QProgressBar>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Plays bouts through the arena's own buttons on a virtual clock and reads the outcome from
// captions, gauges and enabled states. `begin` fills the shared values that the arena reads, opens
// it and waits for the turn; `blow` plays one exchange to its end. An attack lands 200 ms after
// its click and the special move after 2100. The opponent's answer is announced a second after the
// blow and hits 700 ms later, and a recoil follows a second after that. Tests that play several
// bouts shut everything in between, so that each one starts afresh.
const QString kStarter = u"ピ○チュウ?"_s;
const QColor kDarkRed(0xC0, 0, 0);
const QColor kGrey(0x40, 0x40, 0x40);

// The default HP is far more than the opponents take off in these tests, so a test has to ask for
// a low value to see the player lose.
struct Monster {
    QString name = kStarter;
    qint16 hp = 30000, hack = 3, tisei = 3;
};

class IkuseiArenaTest : public ::testing::Test {
  protected:
    // Opens the arena against an opponent and waits for the player's turn.
    void begin(int taisen, const Monster& m, bool waitForTurn = true) {
        // Has to be filled in before the opening, since that is when the arena reads the player's
        // HP.
        auto& shared = h.shared();
        shared.taisen = qint16(taisen);
        shared.myname = m.name;
        shared.myhpp = m.hp;
        shared.myhack = m.hack;
        shared.mytisei = m.tisei;
        h.open("ikuseitougi");
        // READY lasts 2000 ms and GO! 600, after which the buttons come alive.
        if (waitForTurn)
            h.advance(2600);
    }
    ikusei::IkuseiArena& arena() { return h.screen<ikusei::IkuseiArena>("ikuseitougi"); }
    forms::Control& c(const char* name) { return h.c("ikuseitougi", name); }
    QString message() { return c("Label1").caption(); }
    QString opponentShown() { return c("Image1").widget()->accessibleName(); }
    QColor background() { return arena().window()->palette().color(QPalette::Window); }
    bool usable(const char* button) { return c(button).enabled(); }
    bool turn() { return usable("Command1") && usable("Command2"); }
    // Reads the bar on the screen, which is fitted to its range, while the control's own value may
    // lie outside it.
    int shownBar(const char* gauge) {
        return qobject_cast<QProgressBar*>(c(gauge).widget())->value();
    }

    // One blow of the player and what it took off the opponent; the opponent's
    // answer and any recoil run to their end.
    double blow(bool special) {
        const double before = c("Label9").number();
        h.click("ikuseitougi", special ? "Command2" : "Command1");
        h.advance(special ? 2100 : 200);
        // Read before time goes on: a second later the opponent's attack replaces the message that
        // is compared next.
        const double taken = before - c("Label9").number();
        EXPECT_EQ(message(), arena().tekina + u"に"_s + forms::str(taken) + u"のダメージ!"_s);
        // Counted from the blow, the hit comes at 1700 and a recoil at 2700, whose red flash ends
        // at 2800.
        h.advance(2800);
        return taken;
    }
    // The r the next draw will give, with the same reseeding.
    int nextDraw(int n) {
        // Works on a copy, so the harness's generator is not moved on. The answer holds as long as
        // nothing else draws or reseeds before the blow does.
        forms::Random probe = h.random;
        probe.randomize();
        return int(probe.next() * n);
    }

    Harness h;
};

} // namespace

TEST_F(IkuseiArenaTest, ReadyForTwoSecondsGoForSixTenthsThenTheOpponentComesOnStage) {
    begin(0, {.hp = 50}, false);
    // Holds through READY and GO! alike: no button can be used, not even the ways out, and the
    // opponent stays hidden.
    const auto idle = [&] {
        for (const char* b : {"Command1", "Command2", "Command3", "Command4"})
            EXPECT_FALSE(usable(b)) << b;
        EXPECT_FALSE(c("Image1").visible());
    };
    EXPECT_EQ(c("Label3").caption(), u"         READY..."_s);
    EXPECT_EQ(c("Label9").caption(), u"40"_s);
    EXPECT_EQ(c("Label7").caption(), u"40"_s);
    EXPECT_EQ(c("Label12").caption(), u"50"_s);
    EXPECT_EQ(c("Label10").caption(), u"50"_s);
    EXPECT_EQ(c("enemi").max(), 40);
    EXPECT_EQ(c("mikata").value(), 50);
    idle();
    // Stops one millisecond short and then takes the last one, to pin the change to exactly 2000;
    // the 600 of GO! are checked the same way.
    h.advance(1999);
    EXPECT_EQ(c("Label3").caption(), u"         READY..."_s);
    h.advance(1);
    EXPECT_EQ(c("Label3").caption(), u"            GO!"_s);
    idle();
    h.advance(599);
    idle();
    h.advance(1);
    EXPECT_EQ(message(), u"クリボーズが現れた！"_s);
    EXPECT_EQ(c("Label13").caption(), u"クリボーズ"_s);
    EXPECT_EQ(c("Label14").caption(), kStarter);
    EXPECT_EQ(c("Label3").caption(), QString());
    EXPECT_EQ(c("Label3").backColour(), 0x00000000u);
    EXPECT_TRUE(c("Image1").visible());
    EXPECT_EQ(opponentShown(), u"クリボーズ"_s);
    for (const char* b : {"Command1", "Command2", "Command3", "Command4"})
        EXPECT_TRUE(usable(b)) << b;
    // The first hit is already drawn when the opponent appears: 10 plus 0 to 2.
    EXPECT_GE(arena().tekidame, 10);
    EXPECT_LE(arena().tekidame, 12);
}

TEST_F(IkuseiArenaTest, AnAttackBlinksTheOpponentLandsAndIsAnsweredByTheDrawnHit) {
    begin(1, {.hp = 100, .hack = 5});
    // Drawn before the blow is struck; the hit that answers it has to take off this very number.
    const qint16 drawn = arena().tekidame;
    h.click("ikuseitougi", "Command1");
    EXPECT_FALSE(turn());
    EXPECT_FALSE(usable("Command3"));
    // The blink starts hidden and changes every 100 ms: shown at 100, hidden at 200 as the blow
    // lands, shown for good at 300.
    EXPECT_FALSE(c("Image1").visible());
    h.advance(100);
    EXPECT_TRUE(c("Image1").visible());
    h.advance(100);
    EXPECT_FALSE(c("Image1").visible());
    const double hp = c("Label9").number();
    // This opponent starts with 80 HP, and an attack takes twice the hack of 5 plus a small draw.
    EXPECT_GE(hp, 80 - 10 - 9);
    EXPECT_LE(hp, 80 - 10);
    EXPECT_EQ(c("enemi").value(), int(hp));
    h.advance(100);
    EXPECT_TRUE(c("Image1").visible());
    h.advance(900); // one second after the blow
    EXPECT_EQ(message(), u"あんバイキンマンの攻撃！"_s);
    EXPECT_EQ(c("Label3").backColour(), 0x00FFFFFFu);
    h.advance(100);
    EXPECT_EQ(c("Label3").backColour(), 0x00000000u);
    EXPECT_FALSE(turn());
    h.advance(600);
    EXPECT_EQ(message(), kStarter + u"は"_s + QString::number(drawn) + u"のダメージを受けた"_s);
    EXPECT_EQ(c("Label12").number(), 100 - drawn);
    EXPECT_EQ(c("mikata").value(), 100 - drawn);
    EXPECT_EQ(background(), kDarkRed);
    // The turn comes back with the hit itself, not with the end of the red flash.
    EXPECT_TRUE(turn());
    EXPECT_TRUE(usable("Command4"));
    h.advance(100);
    EXPECT_EQ(background(), kGrey);
    h.advance(5000);
    EXPECT_EQ(c("Label12").number(), 100 - drawn) << "no recoil without the special move";
}

TEST_F(IkuseiArenaTest, BlowsGoByTheMonstersNameAndTheOpponentsAttacksByTheOpponent) {
    const struct {
        const char* name;
        int stat; // the stat its blows come from: hack 10 or intelligence 20
        int spread;
    } fighters[] = {{"ピ○チュウ?", 10, 3},
                    {"オーガ", 10, 10},
                    {"ムドー", 10, 20},
                    {"電脳君", 20, 20},
                    {"ハル２１", 20, 30}};
    for (const auto& f : fighters) {
        SCOPED_TRACE(f.name);
        begin(3, {.name = QString::fromUtf8(f.name), .hack = 10, .tisei = 20});
        // Alternates the two kinds of blow, so a special move that changed the strength of later
        // attacks would show up in the third round.
        for (bool special : {false, true, false, true}) {
            // An attack is worth twice the stat and a special move three and a half times: 20 and
            // 35 for a stat of 10, 40 and 70 for 20. The draw adds 0 to spread - 1.
            const double base = (special ? 3.5 : 2.0) * f.stat;
            for (int i = 0; i < 3; ++i) {
                const double d = blow(special);
                EXPECT_GE(d, base);
                EXPECT_LE(d, base + f.spread - 1);
                // Three and a half times an odd stat ends in a half; 10 and 20 are even, so the
                // blows here are whole numbers.
                EXPECT_EQ(d - std::floor(d), special && f.stat % 2 ? 0.5 : 0.0);
            }
        }
        // Opening a screen that is already open just raises it, so the bout has to be gone before
        // `begin` can start another with new values.
        h.rt().endSystem();
        h.flush();
    }

    // The hits thus run from 10 to 12, 20 to 29, 50 to 65 and 100 to 129.
    const struct {
        int taisen, damage, spread;
    } opponents[] = {{0, 10, 3}, {1, 20, 10}, {2, 50, 16}, {3, 100, 30}};
    for (const auto& o : opponents) {
        SCOPED_TRACE(o.taisen);
        // With a hack of 0 the starter's blow takes 0 to 2, so twelve of them take at most 24 and
        // even the opponent with 40 HP is still standing.
        begin(o.taisen, {.hack = 0});
        std::set<int> seen;
        for (int i = 0; i < 12; ++i) {
            const double before = c("Label12").number();
            blow(false);
            const double hit = before - c("Label12").number();
            EXPECT_GE(hit, o.damage);
            EXPECT_LE(hit, o.damage + o.spread - 1);
            seen.insert(int(hit));
        }
        // A hit drawn once for the whole bout would leave a single number in the set.
        EXPECT_GT(seen.size(), 1u) << "drawn anew for every attack";
        h.rt().endSystem();
        h.flush();
    }
}

TEST_F(IkuseiArenaTest, TheSpecialMoveFlashesElevenTimesAndLandsASecondLater) {
    // This form strikes with its intelligence, and the odd 9 gives a base of 31.5, so the HP has
    // to carry a half.
    begin(2, {.name = u"ハル２１"_s, .tisei = 9});
    h.click("ikuseitougi", "Command2");
    EXPECT_EQ(message(), u"(#ﾟДﾟ)必殺！"_s);
    EXPECT_EQ(c("Label1").backColour(), 0x000000FFu);
    EXPECT_FALSE(turn());
    QStringList shown{opponentShown()};
    // Samples every 50 ms, the time between two changes of picture, so no flash can be missed.
    for (int t = 50; t <= 1100; t += 50) {
        h.advance(50);
        shown << opponentShown();
    }
    // Red at the click and again at 100, 200 and so on up to 1000, with the plain picture in
    // between. At 1100 the plain one stays instead of an eleventh return to red.
    QStringList expected{u"ハル２２（赤）"_s};
    for (int i = 0; i < 11; ++i)
        expected << u"ハル２２"_s << (i < 10 ? u"ハル２２（赤）"_s : u"ハル２２"_s);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(arena().kaisu, 11);
    // The flashes end at 1100 and the blow lands at 2100; this stops at 2099, with the HP still
    // untouched.
    h.advance(999);
    EXPECT_EQ(opponentShown(), u"ハル２２"_s);
    EXPECT_EQ(c("Label9").caption(), u"150"_s);
    h.advance(1);
    EXPECT_EQ(c("Label1").backColour(), forms::kButtonFace);
    const double d = 150 - c("Label9").number();
    EXPECT_GE(d, 31.5);
    EXPECT_LE(d, 31.5 + 29);
    EXPECT_EQ(c("Label9").caption(), forms::str(150 - d));
    EXPECT_TRUE(c("Label9").caption().endsWith(u".5"_s)) << "a half shows as a decimal";
    EXPECT_EQ(message(), u"ハル２２に"_s + forms::str(d) + u"のダメージ!"_s);
}

TEST_F(IkuseiArenaTest, ASpecialMoveLeavingExactlyZeroBeatsOnlyForTheGrownForms) {
    const struct {
        const char* name;
        int spread;
        bool beaten;
    } cases[] = {{"ピ○チュウ?", 3, false}, {"オーガ", 10, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        begin(0, {.name = QString::fromUtf8(k.name), .hp = 500, .hack = 3});
        h.click("ikuseitougi", "Command2");
        // Set after the click but before the blow lands at 2100. The base is 3.5 × 3 = 10.5, and
        // adding the coming draw makes the HP equal to the damage, leaving exactly 0.
        c("Label9").setNumber(10.5 + nextDraw(k.spread)); // an opponent the blow just empties
        h.advance(2100);
        EXPECT_EQ(c("Label9").caption(), u"0"_s);
        EXPECT_EQ(c("enemi").value(), 0);
        h.advance(1000);
        if (k.beaten) {
            EXPECT_EQ(message(), u"クリボーズを倒した！"_s);
            // Skips the clean-up below, which works because the beaten case is the last one in the
            // table.
            continue;
        }
        EXPECT_EQ(message(), u"クリボーズの攻撃！"_s);
        // The hit comes 700 ms after the announcement and the recoil a second after the hit.
        h.advance(1700); // the hit, then the recoil
        EXPECT_TRUE(turn());
        // An opponent left at 0 fights on for the starter; the next attack takes it below 0, and
        // that counts as beaten.
        h.click("ikuseitougi", "Command1");
        h.advance(1200);
        EXPECT_EQ(message(), u"クリボーズを倒した！"_s);
        h.rt().endSystem();
        h.flush();
    }
}

TEST_F(IkuseiArenaTest, AfterTheSpecialMoveEverySurvivedHitIsFollowedByTheRecoil) {
    // The recoil leaves a fifth of the starting HP as a whole number: 20 of 100, and 11 of 53,
    // where a fifth is 10.6.
    const struct {
        qint16 m;
        int after;
    } cases[] = {{50, 10}, {53, 11}, {100, 20}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.m);
        // A hack of 0 keeps the opponent alive, as the blow takes no more than 2 of its 40 HP.
        begin(0, {.hp = k.m, .hack = 0});
        h.click("ikuseitougi", "Command2");
        h.advance(2100 + 1700);
        EXPECT_LT(c("Label12").number(), k.m);
        EXPECT_EQ(background(), kDarkRed);
        // Stops a millisecond before the recoil, which is due exactly a second after the hit.
        h.advance(999);
        EXPECT_NE(message(), u"必殺の反動でダメージを受けた！"_s);
        h.advance(1);
        EXPECT_EQ(message(), u"必殺の反動でダメージを受けた！"_s);
        EXPECT_EQ(c("Label12").caption(), QString::number(k.after));
        EXPECT_EQ(c("mikata").value(), k.after);
        EXPECT_EQ(background(), kDarkRed);
        h.advance(100);
        EXPECT_EQ(background(), kGrey);
        if (k.m == 100) {
            // The recoil sets the HP to a fixed number and does not subtract: a hit takes 20 down
            // to between 8 and 10, and the recoil puts it back to 20.
            for (int i = 0; i < 3; ++i) { // attacks only: the recoil still follows
                h.click("ikuseitougi", "Command1");
                h.advance(200 + 1700);
                EXPECT_LT(c("Label12").number(), 20);
                h.advance(1000);
                EXPECT_EQ(c("Label12").caption(), u"20"_s) << "raised back to m - k";
            }
        }
        h.rt().endSystem();
        h.flush();
    }
}

TEST_F(IkuseiArenaTest, BeatingTheGodAloneRevealsTheHiddenPagesAndTheWinRepeats) {
    const struct {
        int taisen;
        const char* name;
        qint16 kakusiok;
    } cases[] = {{0, "クリボーズ", 0}, {2, "ハル２２", 0}, {3, "神", 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        h.shared().kakusiok = 0;
        // A hack of 600 makes an attack worth at least 1200, more than the 999 HP of the strongest
        // opponent.
        begin(k.taisen, {.name = u"ムドー"_s, .hack = 600});
        h.click("ikuseitougi", "Command1");
        h.advance(200);
        EXPECT_LT(c("Label9").number(), 0);
        EXPECT_EQ(c("enemi").value(), 0);
        // The blow alone changes nothing in the shared values; the pages are revealed with the
        // win, a second later.
        EXPECT_EQ(h.shared().kakusiok, 0);
        h.advance(1000);
        EXPECT_EQ(message(), QString::fromUtf8(k.name) + u"を倒した！"_s);
        EXPECT_EQ(c("Label9").caption(), u"0"_s);
        EXPECT_FALSE(c("Image1").visible());
        EXPECT_FALSE(turn());
        EXPECT_TRUE(usable("Command3"));
        EXPECT_TRUE(usable("Command4"));
        EXPECT_EQ(h.shared().kakusiok, k.kakusiok);
        // Emptied so that the same message turning up again can be told from one that was simply
        // left standing.
        c("Label1").setCaption(QString());
        h.advance(1000);
        EXPECT_EQ(message(), QString::fromUtf8(k.name) + u"を倒した！"_s) << "the win repeats";
        h.rt().endSystem();
        h.flush();
    }
    // The shared value outlives the shutdown of the screens.
    EXPECT_EQ(h.shared().kakusiok, 1);
}

TEST_F(IkuseiArenaTest, AFatalHitFreesOnlyTheWayOutAndTheLossFollowsASecondLater) {
    // The weakest hit of this opponent is 10, so 5 HP always ends below 0.
    begin(0, {.hp = 5, .hack = 0});
    h.click("ikuseitougi", "Command1");
    h.advance(200 + 1700);
    EXPECT_LT(c("Label12").number(), 0) << "a negative HP shows until the loss";
    EXPECT_EQ(c("mikata").value(), 0);
    EXPECT_FALSE(turn());
    EXPECT_TRUE(usable("Command3"));
    EXPECT_TRUE(usable("Command4"));
    h.advance(1000);
    EXPECT_EQ(c("Label12").caption(), u"0"_s);
    EXPECT_EQ(message(), kStarter + u"は逝った('A`)"_s);
    EXPECT_FALSE(turn());
    // Overwritten so that a second run of the loss leaves a visible trace.
    c("Label12").setCaption(u"x"_s);
    h.advance(1000);
    EXPECT_EQ(c("Label12").caption(), u"0"_s) << "the loss repeats";
}

TEST_F(IkuseiArenaTest, ANegativeBlowRaisesTheOpponentAndItsGaugeShowsFull) {
    // Twice -4 plus a draw of 0 to 2 gives a damage of -8 to -6, which lifts the opponent from 40
    // to between 46 and 48.
    begin(0, {.hack = -4});
    const double taken = blow(false);
    EXPECT_LT(taken, 0);
    EXPECT_GT(c("Label9").number(), 40);
    EXPECT_EQ(c("enemi").max(), 40);
    // The control's max stays at 40, so the bar on the screen stops there although the HP is
    // higher.
    EXPECT_EQ(shownBar("enemi"), 40);
}

TEST_F(IkuseiArenaTest, TheArenaStacksOverTheEntranceAndTheCareScreenAndReadsTheirNewValues) {
    h.open("ikusei1");
    const auto care = [&](const char* button, int times = 1) {
        for (int i = 0; i < times; ++i)
            h.click("ikusei1", button);
    };
    care("Command1", 3); // HP 40, destructive power 12
    care("Command5", 2);
    care("Command7");
    h.click("ikuseitute", "Command2");
    ASSERT_EQ(h.openScreens(), QStringList({u"ikusei1"_s, u"ikuseitougi"_s, u"ikuseitute"_s}));
    EXPECT_EQ(h.screen("ikuseitougi").window()->geometry().topLeft(), QPoint(151, 110));
    h.advance(2600);
    EXPECT_EQ(c("Label12").caption(), u"40"_s);
    c("Label9").setCaption(u"500"_s); // a sturdy opponent: no blow ends this bout

    // Raising goes on beneath the bout; a new trip to the arena hands over the
    // new values, and the bout's next blow uses them.
    care("Command1", 2);
    care("Command4"); // オーガ
    care("Command7");
    EXPECT_EQ(h.shared().myname, u"オーガ"_s);
    EXPECT_EQ(h.shared().myhack, 18);
    EXPECT_EQ(h.c("ikuseitute", "Label7").caption(), u"12"_s) << "the entrance is not refreshed";
    const double d = blow(false);
    // The new hack of 18 gives 36, and this form's draw adds 0 to 9.
    EXPECT_GE(d, 36);
    EXPECT_LE(d, 36 + 9);
    EXPECT_EQ(c("Label10").caption(), u"40"_s) << "HP was read at opening";

    // A new fight at the entrance raises the bout without restarting it; the
    // opponent's next attack is drawn from the new choice.
    h.click("ikuseitute", "Option3");
    h.click("ikuseitute", "Command2");
    EXPECT_EQ(h.shared().taisen, 2);
    EXPECT_EQ(c("Label3").caption(), QString()) << "not READY again";
    // The shared choice has changed, but the bout keeps the name of the opponent it was opened
    // with.
    EXPECT_EQ(arena().tekina, u"クリボーズ"_s);
    blow(false);
    // The answer to this blow was drawn before the new choice took effect, so the 40 HP has lost
    // two hits of 10 to 12. The one now waiting is the first drawn for the new opponent, at 50 to
    // 65.
    EXPECT_GT(c("Label12").number(), 0);
    EXPECT_GE(arena().tekidame, 50);
    EXPECT_LE(arena().tekidame, 65);

    // 対戦者を代える returns to the entrance as it was; the next fight is fresh.
    h.click("ikuseitougi", "Command3");
    EXPECT_EQ(h.openScreens(), QStringList({u"ikusei1"_s, u"ikuseitute"_s}));
    EXPECT_TRUE(h.c("ikuseitute", "Option3").checked());
    h.click("ikuseitute", "Option4");
    h.click("ikuseitute", "Command2");
    EXPECT_EQ(c("Label3").caption(), u"         READY..."_s);
    EXPECT_EQ(c("Label9").caption(), u"999"_s);
    // The HP raised beneath the former bout is read now, because this time the arena really opens
    // again.
    EXPECT_EQ(c("Label12").caption(), u"60"_s);
    EXPECT_EQ(arena().handouok, 0);
    // The way out cannot be used until the opponent has come on stage.
    h.advance(2600);

    // 闘技場出る closes the entrance and the bout: the care screen is left.
    h.click("ikuseitougi", "Command4");
    EXPECT_EQ(h.openScreens(), QStringList{u"ikusei1"_s});
    EXPECT_EQ(h.c("ikusei1", "Label3").caption(), u"オーガ"_s);
}
