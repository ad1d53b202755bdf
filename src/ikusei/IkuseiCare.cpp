// SPDX-License-Identifier: GPL-3.0-or-later
#include "ikusei/IkuseiCare.h"

#include <algorithm>

namespace ikusei {

using namespace forms;

namespace {

// Raises one monster through button presses. An action moves the stats with change(), lets mood()
// pick the face, lets readiness() or breakdown() override it, and tests for death last, so that
// the gravest outcome stays on show. The fields hold the stats and the labels mirror them.
// Command4 is unlocked by readiness() and locked again by evolve() or die(). goToArena() copies
// the stats and the name into the shared variables for the fight.
constexpr Colour kBlue = 0x00FF8080;
constexpr Colour kBlack = 0x00000000;
constexpr Colour kDarkRed = 0x000000C0;
constexpr const char* kGothic = "ＭＳ Ｐゴシック";
constexpr const char* kPop = "ＤＦＰPOP体";

// The picture store: what each picture of `gazou` shows.
enum Store { kOgre, kFool, kBrain, kDemon, kComputer, kGrave, kDeadFace };

const QString kHungry = QStringLiteral("(ﾟДﾟ)おなか減ったよ");
const QString kStressed = QStringLiteral("(#ﾟДﾟ)最近かったるいんだよ！");
const QString kReady = QStringLiteral("(ﾟДﾟ)進化できるｶﾓ");
const QString kBrokenDown = QStringLiteral("(ノﾟρﾟ)ノぐへへへ");
const QString kDead = QStringLiteral("('A`)逝ったよ");

// The face of a freshly evolved monster; U+007F stands twice in it.
QString justEvolved() {
    return QStringLiteral("(\u00B4") + QChar(0x7F) + QStringLiteral("\u03C9") + QChar(0x7F) +
           QStringLiteral("`)進化したお");
}

// The back colour is the form's own, so the text appears without a box around it.
ControlDesign caption(const char* name, const char* text, Rect rect, FontSpec font = {},
                      Align align = Align::Left) {
    return {.name = name,
            .kind = Kind::Label,
            .caption = text,
            .rect = rect,
            .font = font,
            .back = kBlue,
            .align = align};
}

// The name doubles as the key that change() is given, and the text must agree with the value
// load() sets, because load() does not write the labels.
ControlDesign stat(const char* name, const char* text, int top) {
    return {.name = name,
            .kind = Kind::Label,
            .caption = text,
            .rect = {4080, top, 735, 375},
            .font = {kGothic, 12},
            .align = Align::Right,
            .border = true};
}

// Command4 is the one button that starts disabled; it waits for readiness().
ControlDesign action(const char* name, const char* text, Rect rect, FontSpec font,
                     bool enabled = true) {
    return {.name = name,
            .kind = Kind::Button,
            .caption = text,
            .rect = rect,
            .font = font,
            .enabled = enabled};
}

// The index comes from Store, and showForm() finds the picture by the same number. The top of 5880
// lies below the design's height of 5595, so the store stays out of the window.
ControlDesign stored(int index, const char* picture, const char* shows) {
    return storedPicture("gazou", index, {120 + index * 1200, 5880, 1095, 1215}, picture, shows);
}

std::vector<ControlDesign> controls() {
    return {
        caption("Label2", "状態", {120, 480, 735, 375}, {kGothic, 15.75}, Align::Right),
        caption("Label3", "ピ○チュウ?", {1080, 480, 1935, 375}, {kGothic, 18}),
        {.name = "Image1",
         .kind = Kind::Picture,
         .rect = {120, 1320, 3015, 2895},
         .picture = "ikusei1_Image1.svg",
         .pictureName = "ピ○チュウ?",
         .stretch = true},
        caption("label4", "ステータス", {3600, 720, 1215, 255}, {kGothic, 12}, Align::Center),
        caption("Label5", "ＨＰ", {3360, 1440, 375, 255}, {}, Align::Right),
        stat("hpp", "10", 1320),
        caption("Label7", "破壊力", {3360, 2040, 615, 255}),
        stat("hack", "3", 1920),
        caption("Label9", "知性", {3360, 2640, 495, 255}, {}, Align::Right),
        stat("tisei", "3", 2520),
        caption("Label11", "ストレス", {3360, 3240, 615, 255}),
        stat("sutoresu", "0", 3120),
        caption("Label6", "%", {4920, 3240, 255, 255}, {kGothic, 11.25}),
        caption("Label14", "満腹度", {3360, 3840, 615, 255}),
        stat("onaka", "20", 3720),
        {.name = "Label1",
         .kind = Kind::Label,
         .caption = "(ﾟДﾟ)おなか減ったよ",
         .rect = {120, 4440, 4695, 495},
         .font = {kGothic, 15.75},
         .border = true},
        action("Command1", "トレーニング", {5400, 480, 1335, 495}, {kPop, 9.75}),
        action("Command6", "勉強", {5400, 1200, 1335, 495}, {kPop, 12}),
        action("Command5", "餌", {5400, 1920, 1335, 495}, {kPop, 14.25}),
        action("Command2", "休む", {5400, 2640, 1335, 495}, {kPop, 11.25}),
        action("Command4", "進化する", {5400, 3360, 1335, 495}, {kPop, 11.25}, false),
        action("Command7", "闘技場へ行く", {5280, 4080, 1455, 495}, {kGothic, 11.25}),
        action("Command3", "タイトル画面へ", {5280, 4800, 1455, 495}, {kPop, 9}),
        // The store of forms, kept out of sight; a handler shows one by
        // handing its picture to Image1.
        stored(kOgre, "ikusei1_gazou_0.svg", "オーガ"),
        stored(kFool, "ikusei1_gazou_1.svg", "ばか"),
        stored(kBrain, "ikusei1_gazou_2.svg", "電脳君"),
        stored(kDemon, "ikusei1_gazou_3.svg", "ムドー"),
        stored(kComputer, "ikusei1_gazou_4.svg", "ハル２１"),
        stored(kGrave, "ikusei1_gazou_5.svg", "墓"),
        stored(kDeadFace, "ikusei1_gazou_6.svg", "死に顔"),
    };
}

} // namespace

const ScreenDesign IkuseiCare::kDesign{
    .name = "ikusei1",
    .caption = "Form1",
    .width = 7035,
    .height = 5595,
    .position = Rect{2565, 840, 0, 0},
    .back = kBlue,
    .controls = controls(),
};

IkuseiCare::IkuseiCare(Runtime& runtime, ranking::SharedVariables& shared)
    : Screen(runtime, kDesign), shared_(shared) {
    onClick("Command1", [this] { training(); });
    onClick("Command6", [this] { study(); });
    onClick("Command5", [this] { food(); });
    onClick("Command2", [this] { rest(); });
    onClick("Command4", [this] { evolve(); });
    onClick("Command7", [this] { goToArena(); });
    onClick("Command3", [this] { switchTo("ikusei"); });
}

// Sets the fields alone. The labels already show 10, 3, 3, 0 and 20 from the design, so a new
// starting value has to be changed in both places.
void IkuseiCare::load() {
    hpp = 10;
    hack = 3;
    tisei = 3;
    sutoresu = 0;
    onaka = 20;
    sinka1 = 0;
    sinka2 = 0;
    kansei = 0;
    baka = 0;
    okasii = 0;
}

// The sum is formed as an int, so it can't wrap before the clamp: 32760 plus 10 becomes 32767.
void IkuseiCare::change(qint16& stat, const char* label, int by) {
    stat = qint16(std::clamp(int(stat) + by, -32768, 32767));
    c(label).setNumber(stat);
}

// Sets the colour along with the text, or the dark red of the ready message would carry over to
// the next one.
void IkuseiCare::say(const QString& text, Colour colour) {
    c("Label1").setCaption(text);
    c("Label1").setForeColour(colour);
}

// readiness() runs after mood() so that its message wins, and die() comes last so that it also
// locks a Command4 just enabled. From stress 0, five sessions in a row reach 100 and are survived;
// the sixth makes 120 and kills.
void IkuseiCare::training() {
    message(QStringLiteral("筋トレしました＆ストレスが溜まりました"));
    change(hpp, "hpp", 10);
    change(hack, "hack", 3);
    change(sutoresu, "sutoresu", 20);
    change(onaka, "onaka", -20);
    mood();
    readiness(sinka1, hack, 5, 1, 100);
    if (sutoresu > 100)
        die(kDeadFace, QStringLiteral("ストレス溜まりすぎで逝きました"));
}

// The twin of training() for the study line: it raises tisei in place of hack and steers sinka2
// with its own state numbers, under the same stress limit.
void IkuseiCare::study() {
    message(QStringLiteral("勉強しました＆ストレスが溜まりました"));
    change(hpp, "hpp", 8);
    change(tisei, "tisei", 3);
    change(sutoresu, "sutoresu", 20);
    change(onaka, "onaka", -20);
    mood();
    readiness(sinka2, tisei, 6, 2, 200);
    if (sutoresu > 100)
        die(kDeadFace, QStringLiteral("ストレス溜まりすぎで逝きました"));
}

// From the starting 20, two meals in a row give 80 and then 140, which is still allowed; a third
// gives 200 and kills. A meal also lowers stress, hence the call to breakdown().
void IkuseiCare::food() {
    message(QStringLiteral("食事しました＆少しストレス解消しました"));
    change(sutoresu, "sutoresu", -10);
    change(onaka, "onaka", 60);
    mood();
    breakdown();
    if (onaka > 140)
        die(kGrave, QStringLiteral("食べ過ぎで逝きました"));
}

// A rest from stress 0 goes to -50 and brings on a breakdown at once, while one from 10 stops at
// -40 and does not. From the starting fullness of 20, the third rest in a row reaches -10 and
// starves the monster.
void IkuseiCare::rest() {
    message(QStringLiteral("休みました＆ストレス解消しました"));
    change(hack, "hack", -1);
    change(tisei, "tisei", -1);
    change(sutoresu, "sutoresu", -50);
    change(onaka, "onaka", -10);
    mood();
    breakdown();
    if (onaka < 0)
        die(kGrave, QStringLiteral("餓死しました"));
}

// Stress outranks hunger. With neither, only the text is cleared; the colour can stay, since say()
// sets it anew.
void IkuseiCare::mood() {
    if (sutoresu >= 76)
        say(kStressed, kBlack);
    else if (onaka < 30)
        say(kHungry, kBlack);
    else
        c("Label1").setCaption(QString());
}

// Only a line standing at its reached value is measured against 30; otherwise more than 9 is
// enough. Training raises hack from 3 to 6, 9 and 12, so the third session makes the first stage
// ready. After that evolution sinka1 is 5, and hack 30 makes it 100, provided kansei is 0.
void IkuseiCare::readiness(qint16& line, qint16 power, qint16 reached, qint16 firstReady,
                           qint16 secondReady) {
    if (line == reached) {
        if (power < 30 || kansei != 0)
            return;
        line = secondReady;
    } else {
        if (power <= 9)
            return;
        line = firstReady;
    }
    c("Command4").setEnabled(true);
    say(kReady, kDarkRed);
}

// The two lines are tested one after the other, not as alternatives. With sinka1 at 1 and sinka2
// at 2, both advance and the study form, 電脳君, is the one left on show, with kansei set by the
// study line too.
void IkuseiCare::evolve() {
    if (sinka1 == 1 || sinka1 == 100) {
        baka = 0;
        const bool second = sinka1 == 100;
        showForm(second ? kDemon : kOgre);
        c("Label3").setCaption(second ? QStringLiteral("ムドー") : QStringLiteral("オーガ"));
        kansei = second ? 1 : 0;
        say(justEvolved(), kBlack);
        sinka1 = 5;
        c("Command4").setEnabled(false);
    }
    if (sinka2 == 2 || sinka2 == 200) {
        baka = 0;
        const bool second = sinka2 == 200;
        showForm(second ? kComputer : kBrain);
        c("Label3").setCaption(second ? QStringLiteral("ハル２１") : QStringLiteral("電脳君"));
        kansei = second ? 1 : 0;
        say(justEvolved(), kBlack);
        sinka2 = 6;
        c("Command4").setEnabled(false);
    }
}

// While the latch is set no new breakdown can happen, and the call that clears it does nothing
// else. At stress 10 a meal gives 0 and the latch holds; at 20 it gives 10 and the latch clears.
void IkuseiCare::breakdown() {
    if (okasii == 1) {
        if (sutoresu > 0)
            okasii = 0;
        return;
    }
    if (sutoresu >= -40)
        return;
    // The evolution lines and Command4 are left as they were, so a monster that was ready can
    // still evolve out of this state. Clearing kansei lets a line reach its second stage again.
    okasii = 1;
    showForm(kFool);
    c("Label3").setCaption(QStringLiteral("ばか"));
    say(kBrokenDown, kBlack);
    baka = 1;
    kansei = 0;
    message(QStringLiteral("ストレス減り過ぎで頭おかしくなりました"));
    change(tisei, "tisei", -3);
    change(hpp, "hpp", -3);
    change(hack, "hack", -3);
}

// Locks the actions but leaves Command3, the way back to the title. Callers run it last, so
// nothing enables a button or changes the face afterwards.
void IkuseiCare::die(int picture, const QString& text) {
    showForm(picture);
    for (const char* button :
         {"Command1", "Command2", "Command4", "Command5", "Command6", "Command7"})
        c(button).setEnabled(false);
    say(kDead, kBlack);
    message(text);
}

void IkuseiCare::showForm(int picture) {
    c("Image1").setPicture(c("gazou", picture).picture());
}

// The refusal comes before the copying, so the shared variables keep their earlier values. The
// name is read from Label3, and the arena chooses the blows by it, so the captions set in evolve()
// must match the arena's fighter names.
void IkuseiCare::goToArena() {
    if (baka == 1) {
        message(QStringLiteral("バカは闘技場に行く資格はありません！"));
        return;
    }
    shared_.myhpp = hpp;
    shared_.myhack = hack;
    shared_.mytisei = tisei;
    shared_.mysutoresu = sutoresu;
    shared_.myname = c("Label3").caption();
    open("ikuseitute");
}

} // namespace ikusei
