#include "shell/CommandLine.h"

#include "forms/Fonts.h"
#include "forms/QtServices.h"
#include "forms/Random.h"
#include "ranking/RankingBook.h"
#include "ranking/RankingTable.h"
#include "shell/Game.h"
#include "shell/Snapshots.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTextStream>
#include <QTranslator>

#include <cstdio>

namespace shell {

void setUpApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("wakumoko"));
    // No display name: window systems would append it to every window's
    // title, and the windows carry their screen's caption alone. The desktop
    // entry names the program.
    QApplication::setDesktopFileName(QStringLiteral(WAKUMOKO_APP_ID));
    QApplication::setApplicationVersion(QStringLiteral(WAKUMOKO_VERSION));
    // The whole interface is Japanese, so Qt's own texts (the buttons of the
    // boxes) are too, whatever the system's language.
    static QTranslator qtTexts;
    if (qtTexts.isEmpty() &&
        qtTexts.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(forms::defaultFont());
    // Screens come and go; the runtime decides when the game ends.
    app.setQuitOnLastWindowClosed(false);
}

namespace {

int printRankingTable(const QString& path) {
    QString table;
    const ranking::Outcome outcome = ranking::RankingBook(path).read(
        [&](const ranking::Sheet& sheet) { table = ranking::formatRankingTable(sheet); });
    if (!outcome.ok()) {
        QTextStream(stderr) << outcome.message << '\n';
        return 1;
    }
    QTextStream(stdout) << table;
    return 0;
}

} // namespace

int runCommandLine(QApplication& app) {
    setUpApplication(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("ワクモコ: four Japanese mini-games."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption ranking(
        QStringLiteral("ranking"),
        QStringLiteral("Keep the rankings in the workbook PATH (for example a shared one)."),
        QStringLiteral("PATH"));
    const QCommandLineOption screen(
        QStringLiteral("screen"), QStringLiteral("Open the screen NAME instead of the main menu."),
        QStringLiteral("NAME"));
    const QCommandLineOption snapshot(
        QStringLiteral("snapshot"),
        QStringLiteral("Write DIR/NAME.png for every screen at its design state, then exit."),
        QStringLiteral("DIR"));
    const QCommandLineOption printRanking(
        QStringLiteral("print-ranking"),
        QStringLiteral("Print the three rankings as a tab-separated table, then exit."));
    parser.addOptions({ranking, screen, snapshot, printRanking});
    parser.process(app);

    QTextStream err(stderr);
    if (parser.isSet(snapshot)) {
        const int written = writeSnapshots(parser.value(snapshot));
        if (written < 0) {
            err << "Could not write the pictures to " << parser.value(snapshot) << '\n';
            return 1;
        }
        QTextStream(stdout) << written << " screens written to " << parser.value(snapshot) << '\n';
        return 0;
    }

    const QString rankingPath =
        parser.isSet(ranking) ? parser.value(ranking) : defaultRankingPath();
    if (parser.isSet(printRanking))
        return printRankingTable(rankingPath);

    forms::QtClock clock;
    forms::QtBoxes boxes;
    forms::QtBeeper beeper;
    forms::Random random(quint64(QDateTime::currentMSecsSinceEpoch()),
                         [] { return quint64(QDateTime::currentMSecsSinceEpoch()); });
    Game game({clock, boxes, beeper, random}, rankingPath);

    const QString first = parser.isSet(screen) ? parser.value(screen) : QStringLiteral("main");
    if (!game.runtime().has(first)) {
        err << "No screen named " << first
            << ". Screens: " << game.runtime().screenNames().join(QStringLiteral(", ")) << '\n';
        return 2;
    }
    game.runtime().open(first);
    return app.exec();
}

} // namespace shell
