// SPDX-License-Identifier: GPL-3.0-or-later
#include "ikusei/IkuseiArena.h"

#include "forms/Runtime.h"

#include <cmath>

namespace ikusei {

using namespace forms;

namespace {

// Runs a turn-based bout as a chain of named timers: the handler of one step starts the timer of
// the next. After the READY and GO! steps, attack() or special() locks the buttons and starts a
// run of blinks that ends in a blow. From there the chain goes to win(), or through announce() to
// hit(), which leads to loss() or gives the buttons back. The current HP of both sides live in the
// captions of Label9 and Label12, which handlers read back and rewrite. The monster's name and
// stats come from the shared variables, which must be filled before load() runs.
constexpr Colour kGrey = 0x00404040;
constexpr Colour kPale = 0x00E0E0E0;
constexpr Colour kWhite = 0x00FFFFFF;
constexpr Colour kBlack = 0x00000000;
constexpr Colour kRed = 0x000000FF;
constexpr Colour kDarkRed = 0x000000C0;
constexpr const char* kGothic = "ＭＳ Ｐゴシック";

const QString kGod = QStringLiteral("神");
const QString kStarter = QStringLiteral("ピ○チュウ?");

struct Opponent {
    const char* name;
    int hp;
    int damage, spread; // each attack does damage + a whole number below spread
    // Both are indices of the Image2 array and must match those given to stored() below. The
    // position in the table can't stand in for them: ハル２２ is the third entry but uses 4 and 7.
    int picture, red;   // in the picture store
};

// By the opponent chosen at the entrance, 0 to 3.
constexpr Opponent kOpponents[] = {
    {"クリボーズ", 40, 10, 3, 0, 5},
    {"あんバイキンマン", 80, 20, 10, 1, 6},
    {"ハル２２", 150, 50, 16, 4, 7},
    {"神", 999, 100, 30, 3, 9},
};

// A taisen outside 0 to 3 gets the first opponent, so callers need no range check.
const Opponent& opponent(int taisen) {
    return kOpponents[taisen >= 0 && taisen < 4 ? taisen : 0];
}

// Looks for an exact match. Null means no entry has the name, and the picture methods then fall
// back on the opponent chosen by taisen.
const Opponent* opponentNamed(const QString& name) {
    for (const Opponent& o : kOpponents)
        if (name == QString::fromUtf8(o.name))
            return &o;
    return nullptr;
}

// The monster's blows by its name: which stat they come from and the spread
// of their random part.
struct Fighter {
    const char* name;
    bool clever; // intelligence instead of destructive power
    int spread;
};

constexpr Fighter kFighters[] = {
    {"ピ○チュウ?", false, 3}, {"オーガ", false, 10},  {"ムドー", false, 20},
    {"電脳君", true, 20},     {"ハル２１", true, 30},
};

// The names must equal the captions the care screen gives its forms, since the caption is what
// arrives here as myname.
const Fighter& fighter(const QString& name) {
    for (const Fighter& f : kFighters)
        if (name == QString::fromUtf8(f.name))
            return f;
    return kFighters[0]; // a nameless monster fights like the starting one
}

// With points at 0 the font gets no face name, as for Label13.
ControlDesign row(const char* name, const char* text, Rect rect, double points,
                  Align align = Align::Left) {
    return {.name = name,
            .kind = Kind::Label,
            .caption = text,
            .rect = rect,
            .font = {points > 0 ? kGothic : nullptr, points},
            .fore = kPale,
            .back = kGrey,
            .align = align};
}

// Buttons start disabled, so no blow can begin during READY and GO!; onStage() enables them.
ControlDesign button(const char* name, const char* text, int top, FontSpec font, Colour back) {
    return {.name = name,
            .kind = Kind::Button,
            .caption = text,
            .rect = {240, top, 1215, 375},
            .font = font,
            .back = back,
            .graphical = true,
            .enabled = false};
}

// The top of 7320 lies below the design's height of 6690, which keeps the store out of the window;
// index 4 sits at left 4920.
ControlDesign stored(int index, const char* picture, const char* shows) {
    return storedPicture("Image2", index, {120 + index * 1200, 7320, 1095, 855}, picture, shows);
}

// Of the timers below, only saisyo starts running. It sets off the opening, and the others wait
// for start().
ControlDesign timer(const char* name, int interval, bool running = false) {
    return {.name = name, .kind = Kind::Timer, .enabled = running, .interval = interval};
}

// The names are the keys that c(), onClick(), onTick() and start() look up as text, so renaming a
// control here means renaming it in the handlers too.
std::vector<ControlDesign> controls() {
    return {
        {.name = "Label3",
         .kind = Kind::Label,
         .caption = "         READY...",
         .rect = {0, 240, 6855, 3975},
         .font = {kGothic, 72},
         .fore = kWhite,
         .back = kBlack,
         .align = Align::Center},
        {.name = "Image1",
         .kind = Kind::Picture,
         .rect = {1800, 240, 3255, 3975},
         .picture = "ikuseitute_Image2_0.svg",
         .pictureName = "クリボーズ",
         .stretch = true,
         .visible = false},
        {.name = "Label1",
         .kind = Kind::Label,
         .rect = {1560, 4320, 5415, 495},
         .font = {kGothic, 15.75},
         .border = true},
        row("Label13", "", {1920, 4920, 1335, 255}, 0, Align::Right),
        row("Label4", "のＨＰ↓", {3240, 4920, 855, 135}, 8.25),
        row("Label9", "999", {5640, 4920, 495, 135}, 8.25, Align::Right),
        row("Label8", "/", {6240, 4920, 135, 135}, 9.75),
        row("Label7", "999", {6360, 4920, 375, 135}, 8.25, Align::Right),
        {.name = "enemi", .kind = Kind::ProgressBar, .rect = {2040, 5280, 4815, 495}},
        row("Label14", "", {1920, 5880, 1215, 255}, 9.75, Align::Right),
        row("Label6", "のＨＰ↓", {3240, 5880, 975, 135}, 8.25),
        row("Label12", "999", {5640, 5880, 495, 135}, 8.25, Align::Right),
        row("Label11", "/", {6240, 5880, 135, 135}, 9.75),
        row("Label10", "999", {6360, 5880, 375, 135}, 8.25, Align::Right),
        {.name = "mikata", .kind = Kind::ProgressBar, .rect = {2040, 6120, 4815, 495}},
        button("Command1", "攻撃", 4440, {}, 0x00C0FFC0),
        button("Command2", "必殺", 5040, {"HG正楷書体-PRO", 12}, 0x00C0C0FF),
        button("Command3", "対戦者を代える", 5640, {kGothic, 8.25}, 0x00FFC0C0),
        button("Command4", "闘技場出る", 6240, {}, 0x00C0FFFF),
        // The opponents, normal and red, kept out of sight.
        stored(0, "ikuseitute_Image2_0.svg", "クリボーズ"),
        stored(1, "ikuseitute_Image2_1.svg", "あんバイキンマン"),
        stored(3, "ikuseitute_Image2_3.svg", "神"),
        stored(4, "ikuseitute_Image2_2.svg", "ハル２２"),
        stored(5, "ikuseitougi_Image2_5.svg", "クリボーズ（赤）"),
        stored(6, "ikuseitougi_Image2_6.svg", "あんバイキンマン（赤）"),
        stored(7, "ikuseitougi_Image2_7.svg", "ハル２２（赤）"),
        stored(9, "ikuseitougi_Image2_9.svg", "神（赤）"),
        timer("saisyo", 2000, true),
        timer("tugi", 600),
        timer("yodame", 100),
        timer("yodame11", 100),
        timer("yodame12", 100),
        timer("hisatu1", 50),
        timer("hisatu21", 50),
        timer("hissatu", 1000),
        timer("kougeki", 1000),
        timer("siro", 100),
        timer("kougeki2", 600),
        timer("aka", 100),
        timer("handou", 1000),
        timer("kougeki1", 1000),
        timer("kougeki3", 1000),
    };
}

} // namespace

const ScreenDesign IkuseiArena::kDesign{
    .name = "ikuseitougi",
    .caption = "Form1",
    .width = 7065,
    .height = 6690,
    .position = Rect{2265, 1650, 0, 0},
    .back = kGrey,
    .controls = controls(),
};

IkuseiArena::IkuseiArena(Runtime& runtime, ranking::SharedVariables& shared)
    : Screen(runtime, kDesign), shared_(shared) {
    onClick("Command1", [this] { attack(); });
    onClick("Command2", [this] { special(); });
    // Closes this screen alone; Command4 closes ikuseitute as well.
    onClick("Command3", [this] { close(); });
    onClick("Command4", [this] {
        // The this-> is needed: a bare runtime would name the constructor's parameter, which the
        // lambda does not capture.
        Runtime& rt = this->runtime();
        rt.close(rt.screen(QStringLiteral("ikuseitute")));
        close();
    });
    onTick("saisyo", [this] { go(); });
    onTick("tugi", [this] { onStage(); });
    // The picture hidden by attack() comes back for one interval before attackBlow() hides it
    // again and lands the blow.
    onTick("yodame", [this] {
        c("Image1").setVisible(true);
        start("yodame11");
        once("yodame");
    });
    onTick("yodame11", [this] { attackBlow(); });
    // Ends the blink begun in attackBlow(). With an interval of 100 it comes before kougeki1 at
    // 1000, so win() still has the last word on hiding a beaten opponent.
    onTick("yodame12", [this] {
        c("Image1").setVisible(true);
        once("yodame12");
    });
    onTick("hisatu1", [this] { specialNormal(); });
    onTick("hisatu21", [this] { specialRed(); });
    onTick("hissatu", [this] { specialBlow(); });
    onTick("kougeki", [this] { announce(); });
    // Ends the white flash of announce(); the damage follows one timer later, in hit().
    onTick("siro", [this] {
        c("Label3").setBackColour(kBlack);
        start("kougeki2");
        once("siro");
    });
    onTick("kougeki2", [this] { hit(); });
    // Ends the red background of both hit() and recoil(), which start this timer.
    onTick("aka", [this] {
        setBackColour(kGrey);
        once("aka");
    });
    onTick("handou", [this] { recoil(); });
    onTick("kougeki1", [this] { win(); });
    onTick("kougeki3", [this] { loss(); });
}

// Puts both sides at full HP and clears the recoil latch. Label9 and Label12 hold the current HP,
// Label7 and Label10 the maximum. recoil() reads Label10 again, so that one must keep its starting
// value.
void IkuseiArena::load() {
    handouok = 0;
    kaisu = 0;
    const Opponent& o = opponent(shared_.taisen);
    c("Image1").setPicture(c("Image2", o.picture).picture());
    c("Label9").setNumber(o.hp);
    c("Label7").setNumber(o.hp);
    c("enemi").setMax(o.hp);
    c("enemi").setValue(o.hp);
    c("Label10").setNumber(shared_.myhpp);
    c("Label12").setNumber(shared_.myhpp);
    c("mikata").setMax(shared_.myhpp);
    c("mikata").setValue(shared_.myhpp);
}

void IkuseiArena::start(const char* name) {
    timer(name).setEnabled(true);
}

// A timer left enabled ticks again, so a handler meant to run a single time per start calls this
// on its own timer.
void IkuseiArena::once(const char* name) {
    timer(name).setEnabled(false);
}

void IkuseiArena::setButtons(bool attackAndSpecial, bool changeAndLeave) {
    c("Command1").setEnabled(attackAndSpecial);
    c("Command2").setEnabled(attackAndSpecial);
    c("Command3").setEnabled(changeAndLeave);
    c("Command4").setEnabled(changeAndLeave);
}

int IkuseiArena::draw(int n) {
    randomize();
    // The cast drops the fraction: with n = 3, a random 0.9 gives 2.7 and so 2.
    return int(rnd() * n);
}

// For クリボーズ this gives 10 to 12, for 神 100 to 129, so the cast to qint16 loses nothing.
void IkuseiArena::drawTekidame() {
    const Opponent& o = opponent(shared_.taisen);
    tekidame = qint16(o.damage + draw(o.spread));
}

// A starting monster with a destructive power of 3 deals 6 to 8, or 10.5 to 12.5 with the special
// move. The factor 3.5 yields halves for odd stats, so damage and HP have to stay doubles.
double IkuseiArena::blow(bool special) {
    const Fighter& f = fighter(shared_.myname);
    const double s = f.clever ? shared_.mytisei : shared_.myhack;
    const int r = draw(f.spread);
    return (special ? 3.5 : 2.0) * s + r;
}

// Label9 itself stores the HP: 40 less a blow of 10.5 is written back as 29.5. The result may be
// negative; the callers compare it with 0, and win() later writes a plain 0.
double IkuseiArena::land(double damage) {
    c("Label1").setCaption(tekina + QStringLiteral("に") + str(damage) +
                           QStringLiteral("のダメージ!"));
    Control& hp = c("Label9");
    hp.setNumber(hp.number() - damage);
    return hp.number();
}

// Rounds up, so that a fraction of a point still shows: 0.5 gives 1 and 29.5 gives 30. The cap
// comes before the cast and holds the value to the 16-bit maximum.
void IkuseiArena::setGauge(const char* gauge, double hp) {
    c(gauge).setValue(hp <= 0 ? 0 : int(std::min(std::ceil(hp), 32767.0)));
}

// Goes by tekina first and by taisen when no opponent has that name. redPicture() uses the same
// order, so the flashes alternate between two pictures of one opponent.
int IkuseiArena::normalPicture() const {
    const Opponent* o = opponentNamed(tekina);
    return (o ? *o : opponent(shared_.taisen)).picture;
}

int IkuseiArena::redPicture() const {
    const Opponent* o = opponentNamed(tekina);
    return (o ? *o : opponent(shared_.taisen)).red;
}

void IkuseiArena::go() {
    c("Label3").setCaption(QStringLiteral("            GO!"));
    start("tugi");
    once("saisyo");
}

// Opens the first turn. tekina must be set before the captions built from it, and the first
// drawTekidame() belongs here because hit() spends a value drawn beforehand.
void IkuseiArena::onStage() {
    setButtons(true, true);
    const Opponent& o = opponent(shared_.taisen);
    tekina = QString::fromUtf8(o.name);
    c("Label1").setCaption(tekina + QStringLiteral("が現れた！"));
    c("Label13").setCaption(tekina);
    c("Label14").setCaption(shared_.myname);
    drawTekidame();
    c("Label3").setCaption(QString());
    c("Image1").setVisible(true);
    once("tugi");
}

// Locks all four buttons until the turn is over, so a second chain can't start while this one
// runs.
void IkuseiArena::attack() {
    kaisu = 0;
    setButtons(false, false);
    c("Image1").setVisible(false);
    start("yodame");
}

// The HP returned by land() picks the branch: at 0 or below win() follows, otherwise the opponent
// answers through announce().
void IkuseiArena::attackBlow() {
    c("Image1").setVisible(false);
    start("yodame12");
    const double hp = land(blow(false));
    setGauge("enemi", hp);
    start(hp <= 0 ? "kougeki1" : "kougeki");
    once("yodame11");
}

// Within this class handouok is cleared in load() alone, so the recoil stays armed for the rest of
// the bout. kaisu must restart at 0: left at 11 by an earlier special, it would end the flashing
// after one round.
void IkuseiArena::special() {
    handouok = 1;
    kaisu = 0;
    setButtons(false, false);
    c("Label1").setCaption(QStringLiteral("(#ﾟДﾟ)必殺！"));
    c("Label1").setBackColour(kRed);
    c("Image1").setPicture(c("Image2", redPicture()).picture());
    start("hisatu1");
}

// hisatu1 and hisatu21 start each other in turn, normal picture then red; this half does the
// counting.
void IkuseiArena::specialNormal() {
    kaisu = qint16(kaisu + 1);
    c("Image1").setPicture(c("Image2", normalPicture()).picture());
    start("hisatu21");
    once("hisatu1");
}

void IkuseiArena::specialRed() {
    c("Image1").setPicture(c("Image2", redPicture()).picture());
    start("hisatu1");
    // kaisu reads 1 at the first pass through here and exceeds 10 at the eleventh. That pass puts
    // the normal picture back and must stop hisatu1, started just above, or the flashing would
    // carry on beneath the blow.
    if (kaisu > 10) {
        c("Image1").setPicture(c("Image2", normalPicture()).picture());
        start("hissatu");
        once("hisatu1");
    }
    once("hisatu21");
}

void IkuseiArena::specialBlow() {
    // Undoes the red that special() gave the message line.
    c("Label1").setBackColour(kButtonFace);
    const double hp = land(blow(true));
    setGauge("enemi", hp);
    // The starting monster's special move leaves an opponent at exactly 0
    // standing; every other form beats it there.
    const bool beaten = shared_.myname == kStarter ? hp < 0 : hp <= 0;
    // With 10.5 HP left and a blow of 10.5, hp is 0: for the starting monster the gauge is empty
    // yet the opponent strikes back, while for オーガ the same 0 leads to win().
    start(beaten ? "kougeki1" : "kougeki");
    once("hissatu");
}

// The opponent's turn takes three timers: this announcement with its white flash, siro back to
// black, then kougeki2 for the damage.
void IkuseiArena::announce() {
    c("Label1").setCaption(tekina + QStringLiteral("の攻撃！"));
    c("Label3").setBackColour(kWhite);
    start("siro");
    once("kougeki");
}

void IkuseiArena::hit() {
    c("Label1").setCaption(shared_.myname + QStringLiteral("は") + str(tekidame) +
                           QStringLiteral("のダメージを受けた"));
    Control& hp = c("Label12");
    hp.setNumber(hp.number() - tekidame);
    setBackColour(kDarkRed);
    // Draws the next turn's damage. It must come after the message and the subtraction, which both
    // need the earlier value.
    drawTekidame();
    start("aka");
    // On defeat the attack and special buttons stay locked, as they have been since the turn
    // began; on survival setButtons() reopens the turn.
    if (hp.number() <= 0) {
        setGauge("mikata", 0);
        start("kougeki3");
        c("Command3").setEnabled(true);
        c("Command4").setEnabled(true);
    } else {
        setGauge("mikata", hp.number());
        if (handouok == 1)
            start("handou");
        setButtons(true, true);
    }
    once("kougeki2");
}

void IkuseiArena::recoil() {
    const qint16 m = c("Label10").integer();
    // m is the starting HP and k four fifths of it: 100 gives 80 and leaves 20, 10 gives 8 and
    // leaves 2. The result replaces the current HP instead of being taken off it, so a repeated
    // recoil ends on the same number.
    const qint16 k = toInt16(m - m / 5.0);
    const int left = m - k;
    c("Label12").setNumber(left);
    setGauge("mikata", left);
    c("Label1").setCaption(QStringLiteral("必殺の反動でダメージを受けた！"));
    setBackColour(kDarkRed);
    start("aka");
    once("handou");
}

// Writes 0 over whatever land() left, which may be below 0. Attack and special are still locked
// from the turn's start, so just the two ways out are opened.
void IkuseiArena::win() {
    c("Label9").setCaption(QStringLiteral("0"));
    c("Label1").setCaption(tekina + QStringLiteral("を倒した！"));
    // The flag goes into the shared variables, outside this screen, so it does not depend on the
    // bout's own state.
    if (tekina == kGod)
        shared_.kakusiok = 1;
    c("enemi").setValue(0);
    c("Image1").setVisible(false);
    c("Command3").setEnabled(true);
    c("Command4").setEnabled(true);
}

// hit() has already emptied the gauge; this replaces an HP that may be negative with 0 and leaves
// only the two ways out enabled.
void IkuseiArena::loss() {
    c("Label12").setCaption(QStringLiteral("0"));
    c("Label1").setCaption(shared_.myname + QStringLiteral("は逝った('A`)"));
    c("Command1").setEnabled(false);
    c("Command2").setEnabled(false);
    c("Command3").setEnabled(true);
    c("Command4").setEnabled(true);
}

} // namespace ikusei
