#include "shell/CommandLine.h"

#include "forms/Fonts.h"
#include "forms/Pictures.h"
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

namespace {

void nameApplication() {
    QApplication::setApplicationName(QStringLiteral("wakumoko"));
    // No display name: window systems would append it to every window's
    // title, and the windows carry their screen's caption alone. The desktop
    // entry names the program.
    QApplication::setDesktopFileName(QStringLiteral(WAKUMOKO_APP_ID));
    QApplication::setApplicationVersion(QStringLiteral(WAKUMOKO_VERSION));
}

// The options, and what a command line asks for once parsed.
struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Displays help on commandline options.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Displays version information.")};
    QCommandLineOption ranking{
        QStringLiteral("ranking"),
        QStringLiteral("Keep the rankings in the workbook PATH (for example a shared one)."),
        QStringLiteral("PATH")};
    QCommandLineOption screen{QStringLiteral("screen"),
                              QStringLiteral("Open the screen NAME instead of the main menu."),
                              QStringLiteral("NAME")};
    QCommandLineOption snapshot{
        QStringLiteral("snapshot"),
        QStringLiteral("Write DIR/NAME.png for every screen at its design state, then exit."),
        QStringLiteral("DIR")};
    QCommandLineOption printRanking{
        QStringLiteral("print-ranking"),
        QStringLiteral("Print the three rankings as a tab-separated table, then exit.")};
    QString error; // empty when the command line is usable

    explicit CommandLine(const QStringList& arguments) {
        parser.setApplicationDescription(QStringLiteral("ワクモコ: four Japanese mini-games."));
        parser.addOptions({help, version, ranking, screen, snapshot, printRanking});
        if (!parser.parse(arguments))
            error = parser.errorText();
        else if (!parser.positionalArguments().isEmpty())
            error = QStringLiteral("Unexpected argument: ") + parser.positionalArguments().first();
        else if (parser.isSet(ranking) && parser.value(ranking).isEmpty())
            error = QStringLiteral("--ranking needs the path of a workbook.");
        else
            for (const QCommandLineOption* o : {&screen, &snapshot})
                if (parser.isSet(*o) && parser.value(*o).isEmpty())
                    error = QStringLiteral("--%1 needs a value.").arg(o->names().constFirst());
    }

    bool showsWindows() const {
        return error.isEmpty() && !parser.isSet(help) && !parser.isSet(version) &&
               !parser.isSet(snapshot) && !parser.isSet(printRanking);
    }
};

} // namespace

bool commandLineShowsWindows(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line(arguments);
    if (!line.error.isEmpty()) // perhaps one of Qt's own options (-style), unknown here
        return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    return line.showsWindows();
}

void setUpApplication(QApplication& app) {
    nameApplication();
    // The whole interface is Japanese, so Qt's own texts (the buttons of the
    // boxes) are too, whatever the system's language.
    static QTranslator qtTexts;
    if (qtTexts.isEmpty() &&
        qtTexts.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(forms::defaultFont());
    // Every window and box shows the program's icon in its frame and the task bar.
    QApplication::setWindowIcon(QIcon(forms::loadPicture("icon.svg")->pixmap));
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
    // Parsed before Qt's Japanese texts are loaded, so the help is in one language.
    nameApplication();
    const CommandLine line(app.arguments());
    const QCommandLineParser& parser = line.parser;
    QTextStream err(stderr);
    if (!line.error.isEmpty()) {
        err << line.error << "\n\n" << parser.helpText();
        return 2;
    }
    if (parser.isSet(line.help)) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (parser.isSet(line.version)) {
        QTextStream(stdout) << QApplication::applicationName() << ' '
                            << QApplication::applicationVersion() << '\n';
        return 0;
    }
    setUpApplication(app);

    if (parser.isSet(line.snapshot)) {
        const QString dir = parser.value(line.snapshot);
        const int written = writeSnapshots(dir);
        if (written < 0) {
            err << "Could not write the pictures to " << dir << '\n';
            return 1;
        }
        QTextStream(stdout) << written << " screens written to " << dir << '\n';
        return 0;
    }

    const QString rankingPath =
        parser.isSet(line.ranking) ? parser.value(line.ranking) : defaultRankingPath();
    if (parser.isSet(line.printRanking))
        return printRankingTable(rankingPath);

    forms::QtClock clock;
    forms::QtBoxes boxes;
    forms::QtBeeper beeper;
    forms::Random random(quint64(QDateTime::currentMSecsSinceEpoch()),
                         [] { return quint64(QDateTime::currentMSecsSinceEpoch()); });
    Game game({clock, boxes, beeper, random}, rankingPath);

    const QString first =
        parser.isSet(line.screen) ? parser.value(line.screen) : QStringLiteral("main");
    if (!game.runtime().has(first)) {
        err << "No screen named " << first
            << ". Screens: " << game.runtime().screenNames().join(QStringLiteral(", ")) << '\n';
        return 2;
    }
    game.runtime().open(first);
    return app.exec();
}

} // namespace shell
