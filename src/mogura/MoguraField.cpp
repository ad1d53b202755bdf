// SPDX-License-Identifier: GPL-3.0-or-later
#include "mogura/MoguraField.h"

#include "mogura/MoguraPictures.h"

#include <algorithm>
#include <limits>

namespace mogura {

using namespace forms;

namespace {

constexpr Colour kCyan = 0x00C0C000;
constexpr Colour kSilver = 0x00C0C0C0;
constexpr Colour kDarkRed = 0x000000C0;
constexpr const char* kBrush = "HG正楷書体-PRO";

// The holes' grid: the first sixteen fill four columns row by row, the last
// four form the fifth column. Rows are not evenly spaced.
constexpr int kColumnLeft[] = {360, 1200, 2040, 2880, 3720};
// The tops are 600, 720 and 600 apart. The fifth column uses the same four rows.
constexpr int kRowTop[] = {720, 1320, 2040, 2640};

// Hole 6 falls in column 2, row 1, at {2040, 1320}; hole 17 is in column 4, also row 1. n must be
// 0 to 19, because 20 would give row 4, past the end of kRowTop.
Rect holeRect(int n) {
    const int column = n < 16 ? n % 4 : 4;
    const int row = n < 16 ? n / 4 : n - 16;
    return {kColumnLeft[column], kRowTop[row], 855, 615};
}

// The kEarth background matters beyond the design: blinkStep() paints the clock labels red, and
// endGame() puts this colour back.
ControlDesign label(const char* name, const char* caption, Rect rect, double points, Colour fore) {
    return {.name = name,
            .kind = Kind::Label,
            .caption = caption,
            .rect = rect,
            .font = {kBrush, points},
            .fore = fore,
            .back = kEarth,
            .align = Align::Right};
}

// Timers are designed switched off, so nothing moves until start() or clockStep() enables them.
ControlDesign timer(const char* name, int interval) {
    return {.name = name, .kind = Kind::Timer, .enabled = false, .interval = interval};
}

// Built by a function because the holes, the stored pictures and the timers are appended in loops
// after the fixed controls.
ScreenDesign fieldDesign() {
    ScreenDesign d{
        .name = "moguramain",
        .caption = "moguramain",
        .width = 7560,
        .height = 3435,
        .back = kEarth,
        .controls =
            {
                // In the order the focus moves between them.
                {.name = "Command1",
                 .kind = Kind::Button,
                 .caption = "開始",
                 .rect = {5040, 360, 1215, 615},
                 .font = {kBrush, 20.25}},
                {.name = "Command2",
                 .kind = Kind::Button,
                 .caption = "戻",
                 .rect = {5040, 1200, 1215, 615},
                 .font = {kBrush, 24}},
                label("Label1", "残り時間", {4800, 2040, 1335, 375}, 15.75, kCyan),
                label("Label2", "20", {6240, 2040, 495, 255}, 14.25, kCyan),
                label("Label3", "得点", {5400, 2760, 735, 375}, 14.25, kSilver),
                label("Label4", "0", {6120, 2760, 615, 375}, 14.25, kSilver),
            },
    };
    // The twenty holes share one name and differ by index, which is the number the click handler
    // passes to hit().
    for (int n = 0; n < MoguraField::kHoles; ++n)
        d.controls.push_back({.name = "Image1",
                              .kind = Kind::Picture,
                              .index = n,
                              .rect = holeRect(n),
                              .picture = kStore[kHole].file,
                              .pictureName = kStore[kHole].name,
                              .stretch = true});
    // The store lies below the inner area, where the player never sees it.
    for (int i = 0; i < kStoreSize; ++i)
        d.controls.push_back(storedPicture("gazou", i, {120 + 960 * i, 4560, 855, 735},
                                           kStore[i].file, kStore[i].name));
    // The clock first: at an instant when several are due, the clock steps
    // before the kinds move.
    for (const ControlDesign& t :
         {timer("Timer1", 1000), timer("Timer2", 200), timer("deguda", 1000),
          timer("dagudori", 500), timer("unko", 1000), timer("mekadegu", 300),
          timer("mekagagu", 200), timer("susi", 400)})
        d.controls.push_back(t);
    return d;
}

// What a hit on each kind does. The kinds are judged in this order.
struct HitEffect {
    // Compared with what the hole shows at the moment of the click.
    StoreIndex picture;
    int points;
    // Added to the clock label; 0 leaves the clock alone.
    int seconds;
};
// kHole and kBurst have no row, so a click on an empty hole, or on one already hit, changes
// neither the total nor the clock.
constexpr HitEffect kHitOrder[] = {
    {kSolo, 4, 0},   {kTrio, 8, 0},       {kPoo, -10, 0},
    {kMecha, 10, 0}, {kMechaTrio, 15, 0}, {kSushi, 0, 2},
};

// Timers that the start of a game starts; the mecha trio joins at 10.
const char* const kStartedTimers[] = {"Timer1", "deguda", "dagudori", "unko", "mekadegu", "susi"};
// Timers that the end of a game stops (the blink is stopped first, apart).
const char* const kStoppedTimers[] = {"deguda",   "dagudori", "unko", "mekadegu",
                                      "mekagagu", "Timer1",   "susi"};

} // namespace

// Ties a timer to its picture and, through a member pointer, to the field that remembers its hole,
// so that one moveKind() serves all six kinds.
struct MoguraField::KindTimer {
    const char* timer;
    qint16 MoguraField::*hole;
    StoreIndex picture;
};

const MoguraField::KindTimer MoguraField::kKinds[6] = {
    {"deguda", &MoguraField::degudaana, kSolo},
    {"dagudori", &MoguraField::dagudoriana, kTrio},
    {"unko", &MoguraField::unkoana, kPoo},
    {"mekadegu", &MoguraField::mekadeguana, kMecha},
    {"mekagagu", &MoguraField::mekagaguana, kMechaTrio},
    {"susi", &MoguraField::susiana, kSushi},
};

const ScreenDesign MoguraField::kDesign = fieldDesign();

MoguraField::MoguraField(Runtime& runtime, ranking::SharedVariables& shared,
                         ranking::Rankings& rankings)
    : Screen(runtime, kDesign), shared_(shared), rankings_(rankings) {
    onClick("Command1", [this] { start(); });
    onClick("Command2", [this] { switchTo("mogura"); });
    onTick("Timer1", [this] { clockStep(); });
    onTick("Timer2", [this] { blinkStep(); });
    // The handler keeps a reference to the table row, which stays valid because kKinds is static.
    // A row copied into a loop variable would be gone by the first tick.
    for (const KindTimer& kind : kKinds)
        onTick(kind.timer, [this, &kind] { moveKind(kind); });
    onArrayClick("Image1", [this](int hole) { hit(hole); });
}

// Clears what the screen starts from; the clock, the captions and tokuten wait for start().
void MoguraField::load() {
    tenmetu = 0;
    shared_.score = 0;
}

void MoguraField::start() {
    for (const char* t : kStartedTimers)
        timer(t).setEnabled(true);
    c("Label2").setCaption(QStringLiteral("20"));
    c("Label4").setCaption(QStringLiteral("0"));
    // endGame() disables the holes, so without this a second game would accept no hits.
    for (int n = 0; n < kHoles; ++n)
        c("Image1", n).setEnabled(true);
    tokuten = 0;
}

// The label's caption is the clock itself. It falls by one a tick and sushi only raises it, so 10,
// 5 and 0 cannot be jumped over. They can come twice: from 10 a sushi gives 12, and two ticks
// later it reads 10 again, which merely enables a timer that is already on.
void MoguraField::clockStep() {
    Control& clock = c("Label2");
    clock.setNumber(clock.number() - 1);
    const QString left = clock.caption();
    if (left == QLatin1String("10"))
        timer("mekagagu").setEnabled(true);
    else if (left == QLatin1String("5"))
        timer("Timer2").setEnabled(true);
    else if (left == QLatin1String("0"))
        endGame();
}

// Alternates between hiding both clock labels and showing them on red, one phase for each tick of
// Timer2.
void MoguraField::blinkStep() {
    if (tenmetu == 0) {
        c("Label1").setVisible(false);
        c("Label2").setVisible(false);
        tenmetu = 1;
    } else {
        for (const char* name : {"Label1", "Label2"}) {
            c(name).setVisible(true);
            c(name).setBackColour(kDarkRed);
        }
        tenmetu = 0;
    }
}

// Empties the kind's last hole before drawing the next one, so a kind leaves no picture behind.
// Kinds do not look at each other's holes: where two meet, the later picture replaces the earlier,
// and the first of them to move empties the hole.
void MoguraField::moveKind(const KindTimer& kind) {
    // A reference, so that the assignment below is remembered in the kind's own field for the next
    // tick.
    qint16& hole = this->*kind.hole;
    c("Image1", hole).setPicture(c("gazou", kHole).picture());
    randomize();
    // The conversion drops the fraction: a draw of 0.37 gives 7.4 and so hole 7.
    hole = qint16(rnd() * kHoles);
    c("Image1", hole).setPicture(c("gazou", kind.picture).picture());
}

// Judges the hole by its picture, not by the kinds' remembered holes, so what the player sees is
// what counts. Poo at a total of 4 gives -6, which is then raised to 0.
void MoguraField::hit(int n) {
    Control& hole = c("Image1", n);
    const auto shown = std::find_if(std::begin(kHitOrder), std::end(kHitOrder), [&](auto& e) {
        return hole.picture() == c("gazou", e.picture).picture();
    });
    if (shown != std::end(kHitOrder)) {
        // The total saturates at the top of its range instead of wrapping.
        tokuten =
            qint16(std::min<int>(tokuten + shown->points, std::numeric_limits<qint16>::max()));
        // The new time is only written here; its thresholds are looked at on the next clock tick.
        // From 8 the label goes to 10, but the next tick compares 9.
        if (shown->seconds != 0) {
            Control& clock = c("Label2");
            clock.setNumber(clock.number() + shown->seconds);
        }
        // The burst matches no row of kHitOrder, so one appearance cannot be scored twice.
        hole.setPicture(c("gazou", kBurst).picture());
        beep();
        if (tokuten < 0) // the poo takes the total down to 0 at most
            tokuten = 0;
    }
    c("Label4").setNumber(tokuten);
}

void MoguraField::endGame() {
    // Stopped before the labels get their colour back, since a further blink would paint them red
    // again.
    timer("Timer2").setEnabled(false);
    c("Label1").setBackColour(kEarth);
    c("Label2").setBackColour(kEarth);
    for (int n = 0; n < kHoles; ++n) {
        c("Image1", n).setEnabled(false);
        c("Image1", n).setPicture(c("gazou", kHole).picture());
    }
    for (const char* t : kStoppedTimers)
        timer(t).setEnabled(false);
    // Read from the label, which start() and hit() keep equal to tokuten. It must be set before
    // the switch, because the result screen's load() takes the score from the shared variables.
    shared_.score = c("Label4").integer();
    rankings_.openWorkbook();
    switchTo("mogurahyouka");
}

} // namespace mogura
