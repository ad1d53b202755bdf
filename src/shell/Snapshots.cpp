// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Snapshots.h"

#include "forms/MouseClick.h"
#include "forms/TestServices.h"
#include "shell/Game.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPixmap>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <system_error>

namespace shell {

QPixmap grabScreen(QWidget* window) {
    // Laid out and painted as on screen, without ever appearing there.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    return window->grab();
}

namespace {

// Writes the picture through a temporary file, so that a failure leaves no
// half-written picture, and says why it failed.
QString savePicture(const QPixmap& picture, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QImageWriter writer(&file, "png");
    if (!writer.write(picture.toImage()))
        return writer.errorString();
    if (!file.commit())
        return file.errorString();
    return {};
}

// The game the pictures are taken of, on scripted services, with a workbook
// and kept entries in a scratch folder and nothing shown. Its end (the last
// window closed) ends nothing else.
class PictureGame {
  public:
    explicit PictureGame(const QTemporaryDir& scratch)
        : game_(services_.services(), scratch.filePath(QStringLiteral("ランキング.xlsx")),
                /*showWindows=*/false, /*lockWaitMs=*/0) {
        game_.runtime().setOnEnd([] {});
        game_.rankings().setKeptFolder(scratch.filePath(QStringLiteral("kept")));
    }

    forms::Runtime& rt() { return game_.runtime(); }
    ranking::SharedVariables& shared() { return game_.shared(); }
    forms::VirtualClock& clock() { return services_.clock; }
    forms::Control& c(const char* screen, const char* control, int index = -1) {
        return rt().screen(QString::fromLatin1(screen)).c(control, index);
    }

    // A left click in the middle of the control, as the player gives it,
    // where the player could: on an open screen, shown and enabled.
    void click(const char* screen, const char* control, int index = -1) {
        if (!rt().screen(QString::fromLatin1(screen)).isOpen())
            return;
        forms::Control& target = c(screen, control, index);
        if (!target.visible() || !target.enabled())
            return;
        forms::sendMouseClick(target.widget());
        // The windows that the click closed go, as back in an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

  private:
    forms::ScriptedServices services_;
    Game game_;
};

// A moment of play: how to get there from a fresh game, and the screen shown.
struct Moment {
    const char* file;
    const char* screen;
    std::function<void(PictureGame&)> play;
};

void moleGameUnderWay(PictureGame& g) {
    g.rt().open(QStringLiteral("moguramain"));
    g.click("moguramain", "Command1");
    // Seven seconds in, with every creature that showed up hit.
    for (int step = 0; step < 70; ++step) {
        for (int n = 0; n < 20; ++n)
            if (step % 3 == 0)
                g.click("moguramain", "Image1", n);
        g.clock().advance(100);
    }
}

void slotReelsSpinning(PictureGame& g) {
    g.rt().open(QStringLiteral("surotomain"));
    g.click("surotomain", "Command4"); // START
    g.clock().advance(1300);
    g.click("surotomain", "Command1"); // the first reel stopped, two spinning
    g.clock().advance(300);
}

void boutInTheArena(PictureGame& g) {
    ranking::SharedVariables& shared = g.shared();
    shared.taisen = 3; // the strongest opponent, who stays standing
    shared.myname = QStringLiteral("ワクモコ");
    shared.myhpp = 460;
    shared.myhack = 30;
    shared.mytisei = 20;
    g.rt().open(QStringLiteral("ikuseitougi"));
    g.clock().advance(2600);
    g.click("ikuseitougi", "Command1"); // the player's blow
    // Until the opponent, blinking under the blow, is back in view.
    for (int waited = 0; waited < 3000; waited += 50) {
        g.clock().advance(50);
        if (g.c("ikuseitougi", "Label1").caption().contains(QStringLiteral("ダメージ")) &&
            g.c("ikuseitougi", "Image1").visible())
            break;
    }
}

void filledRankingBoard(PictureGame& g) {
    const struct {
        const char* name;
        qint16 score;
        const char* comment;
    } entries[] = {{"もぐら名人", 212, "全部たたいた"},
                   {"はなこ", 168, "スシがおいしい"},
                   {"たろう", 121, "つぎは勝つ"}};
    for (const auto& e : entries) {
        ranking::SharedVariables& shared = g.shared();
        shared.newna = QString::fromUtf8(e.name);
        shared.newpnt = e.score;
        shared.newkomen = QString::fromUtf8(e.comment);
        g.rt().endSystem();
        g.rt().open(QStringLiteral("mogurarank"));
    }
}

const Moment kMoments[] = {
    {"moguramain-playing", "moguramain", moleGameUnderWay},
    {"surotomain-spinning", "surotomain", slotReelsSpinning},
    {"ikuseitougi-bout", "ikuseitougi", boutInTheArena},
    {"mogurarank-filled", "mogurarank", filledRankingBoard},
};

} // namespace

SnapshotResult writeSnapshots(const QString& dir) {
    SnapshotResult result;
    std::error_code failure; // the system's own words for why, as QDir gives none
    std::filesystem::create_directories(QFile::encodeName(dir).toStdString(), failure);
    if (failure) {
        result.error = QString::fromLocal8Bit(failure.message());
        return result;
    }
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        result.error = scratch.errorString();
        return result;
    }
    const auto save = [&](forms::Screen& screen, const QString& file) {
        result.error = savePicture(grabScreen(screen.window()),
                                   QDir(dir).filePath(file + QStringLiteral(".png")));
        result.written += result.error.isEmpty();
        return result.error.isEmpty();
    };

    PictureGame designs(scratch);
    for (const QString& name : designs.rt().screenNames()) {
        designs.rt().open(name);
        forms::Screen& screen = designs.rt().screen(name);
        if (screen.isOpen() && !save(screen, name))
            return result;
        designs.rt().endSystem(); // closes whatever the load handler opened too
    }
    for (const Moment& moment : kMoments) {
        QTemporaryDir own; // each moment starts from an empty workbook
        PictureGame game(own);
        moment.play(game);
        forms::Screen& screen = game.rt().screen(QString::fromLatin1(moment.screen));
        if (screen.isOpen() && !save(screen, QString::fromLatin1(moment.file)))
            return result;
        game.rt().endSystem();
    }
    return result;
}

} // namespace shell
