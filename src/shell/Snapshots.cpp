#include "shell/Snapshots.h"

#include "forms/TestServices.h"
#include "shell/Game.h"

#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

namespace shell {

QPixmap grabScreen(QWidget* window) {
    // Laid out and painted as on screen, without ever appearing there.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    return window->grab();
}

int writeSnapshots(const QString& dir) {
    if (!QDir().mkpath(dir))
        return -1;
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return -1;
    forms::ScriptedServices scripted;
    Game game(scripted.services(), scratch.filePath(QStringLiteral("ランキング.xlsx")), false);
    game.runtime().setOnEnd([] {});
    int written = 0;
    for (const QString& name : game.runtime().screenNames()) {
        game.runtime().open(name);
        forms::Screen& screen = game.runtime().screen(name);
        if (!screen.isOpen())
            continue;
        if (!grabScreen(screen.window()).save(QDir(dir).filePath(name + QStringLiteral(".png"))))
            return -1;
        ++written;
        game.runtime().endSystem(); // closes whatever the load handler opened too
    }
    return written;
}

} // namespace shell
