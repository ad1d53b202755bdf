// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/CommandLine.h"

#include "book/RankingBook.h"
#include "forms/Fonts.h"
#include "forms/Pictures.h"
#include "forms/QtServices.h"
#include "forms/Random.h"
#include "ranking/Messages.h"
#include "ranking/RankingTable.h"
#include "shell/Game.h"
#include "shell/Language.h"
#include "shell/RankingSettings.h"
#include "shell/Snapshots.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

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

// One line on stderr, the way shell tools report: "wakumoko: what went wrong".
void complain(const QString& message) {
    QTextStream(stderr) << "wakumoko: " << message << '\n';
}

// The options, and what a command line asks for once parsed.
class CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

  public:
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            tr("Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               tr("Show the version and exit.")};
    QCommandLineOption ranking{
        QStringLiteral("ranking"),
        tr("Keep the rankings in the workbook PATH (for example a shared one)."), tr("PATH")};
    QCommandLineOption screen{QStringLiteral("screen"),
                              tr("Open the screen NAME instead of the main menu."), tr("NAME")};
    QCommandLineOption snapshot{
        QStringLiteral("snapshot"),
        tr("Write DIR/NAME.png for every screen and a few moments of play, then exit."), tr("DIR")};
    QCommandLineOption printRanking{
        QStringLiteral("print-ranking"),
        tr("Print the three rankings as a tab-separated table, then exit.")};
    QString error; // empty when the command line is usable

    explicit CommandLine(const QStringList& arguments) {
        parser.setApplicationDescription(tr("ワクモコ: four Japanese mini-games."));
        parser.addOptions({help, version, ranking, screen, snapshot, printRanking});
        error = parser.parse(arguments) ? refusal() : parser.errorText();
    }

    bool showsWindows() const {
        return error.isEmpty() && !parser.isSet(help) && !parser.isSet(version) &&
               !parser.isSet(snapshot) && !parser.isSet(printRanking);
    }

  private:
    // What makes a parsed command line unusable, first found first; empty if
    // nothing does.
    QString refusal() const {
        if (!parser.positionalArguments().isEmpty())
            return tr("unexpected argument '%1'").arg(parser.positionalArguments().first());
        if (parser.isSet(ranking) && parser.value(ranking).isEmpty())
            return tr("--ranking needs the path of a workbook");
        // Arguments are decoded as UTF-8, and bytes that are not become U+FFFD:
        // such a path would lead to another file.
        if (parser.value(ranking).contains(QChar::ReplacementCharacter))
            return tr("--ranking: the path is not valid UTF-8; rename the file or folder, or "
                      "choose another path");
        for (const QCommandLineOption* o : {&screen, &snapshot})
            if (parser.isSet(*o) && parser.value(*o).isEmpty())
                return tr("--%1 needs a value").arg(o->names().constFirst());
        // Each of these is a different thing to do; two at once is a mistake.
        std::vector<const QCommandLineOption*> tasks;
        for (const QCommandLineOption* o : {&screen, &snapshot, &printRanking})
            if (parser.isSet(*o))
                tasks.push_back(o);
        if (tasks.size() > 1)
            return tr("--%1 and --%2 cannot be used together")
                .arg(tasks[0]->names().constFirst(), tasks[1]->names().constFirst());
        return {};
    }
};

// A refused command line: what is wrong, and where to read how it goes.
int refuse(const QString& error) {
    complain(error);
    QTextStream(stderr) << CommandLine::tr("Try 'wakumoko --help' for more information.") << '\n';
    return 2;
}

} // namespace

namespace {

// Everything but the names, which the command line needs before it.
void setUpInterface(QApplication& app) {
    // The whole interface is Japanese, so Qt's own texts (the buttons of the
    // boxes) are too, whatever the system's language.
    installQtTexts(QLocale(QLocale::Japanese, QLocale::Japan));
    QApplication::setFont(forms::defaultFont());
    // Every window and box shows the program's icon in its frame and the task bar.
    QApplication::setWindowIcon(QIcon(forms::loadPicture("icon.svg")->pixmap));
    // Screens come and go; the runtime decides when the game ends.
    app.setQuitOnLastWindowClosed(false);
    // Under a file-size limit (ulimit -f) a save that grows too big would kill the game with
    // SIGXFSZ; ignored, the write fails with EFBIG and the ranking store says so.
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace

void setUpApplication(QApplication& app) {
    nameApplication();
    setUpInterface(app);
}

namespace {

// Whether the command line starts the game, decided before the application
// exists. A command line the parser refuses may still hold Qt's own options
// (-style), unknown to it: where there is a display, the application decides.
bool commandLineShowsWindows(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line(arguments);
    if (!line.error.isEmpty())
        return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    return line.showsWindows();
}

// While the application connects to the display, Qt's platform notes are
// held back: if the connection fails they explain nothing a player can use,
// and one line replaces them; if it succeeds they are passed on.
bool startingPlatform = false;
QStringList heldBack;
QtMessageHandler qtHandler = nullptr;

void reportNoDisplay() {
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    // A Wayland desktop without XWayland needs Qt's Wayland plugin, which
    // is only recommended by the package.
    const bool noWaylandPlugin =
        std::any_of(heldBack.begin(), heldBack.end(), [](const QString& note) {
            return note.contains(QLatin1String("Could not find the Qt platform plugin \"wayland"));
        });
    if (display.isEmpty() && wayland.isEmpty())
        complain(commandLineText(
            "CommandLine",
            QT_TRANSLATE_NOOP("CommandLine",
                              "no display to open the game on (DISPLAY is not set)")));
    else if (display.isEmpty() && noWaylandPlugin)
        complain(commandLineText("CommandLine",
                                 QT_TRANSLATE_NOOP("CommandLine",
                                                   "cannot open a window on Wayland display %1 "
                                                   "without XWayland: install qt6-wayland"))
                     .arg(QString::fromLocal8Bit(wayland)));
    else
        complain(
            commandLineText("CommandLine",
                            QT_TRANSLATE_NOOP("CommandLine", "cannot open a window on display %1"))
                .arg(QString::fromLocal8Bit(display.isEmpty() ? wayland : display)));
}

void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The fallback Qt takes is fine for a game that keeps no runtime files.
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (startingPlatform && type == QtFatalMsg) {
        reportNoDisplay();
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (startingPlatform && type != QtDebugMsg) {
        heldBack << qFormatLogMessage(type, context, message);
        return;
    }
    qtHandler(type, context, message);
}

// The window system to start on, unless the player chose one with
// QT_QPA_PLATFORM. On a Wayland desktop, X through XWayland where the
// desktop runs it: there windows open where their designs place them and
// boxes over their window, which Wayland leaves to the compositor. Without
// XWayland, Qt's Wayland plugin, asked for by name: left to itself Qt tries
// it first on every Wayland desktop and warns where it is not installed.
void choosePlatform(bool showsWindows) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    if (!showsWindows) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return;
    }
    const bool wayland =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (wayland)
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "wayland" : "xcb");
}

} // namespace

void prepareStart(int argc, char* argv[]) {
    const bool showsWindows = commandLineShowsWindows(argc, argv);
    choosePlatform(showsWindows);
    qtHandler = qInstallMessageHandler(filterMessages);
    startingPlatform = true;
}

namespace {

// The application is up: its display works, and what Qt said on the way
// is no longer held back.
void platformStarted() {
    if (!startingPlatform)
        return;
    startingPlatform = false;
    for (const QString& note : std::as_const(heldBack))
        QTextStream(stderr) << note << '\n';
    heldBack.clear();
}

// The table's header and corner keys in the command line's language; the
// names, scores and comments as they are.
QString inCommandLineLanguage(const QString& table) {
    const QString corners[][2] = {{QStringLiteral("mole"), CommandLine::tr("mole")},
                                  {QStringLiteral("renda"), CommandLine::tr("renda")},
                                  {QStringLiteral("slot"), CommandLine::tr("slot")}};
    QStringList lines = table.split(u'\n');
    for (QString& line : lines) {
        if (&line == &lines.first()) {
            line = CommandLine::tr("corner\tplace\tname\tscore\tcomment");
            continue;
        }
        const qsizetype tab = line.indexOf(u'\t');
        for (const auto& [key, shown] : corners)
            if (tab > 0 && QStringView(line).first(tab) == key)
                line.replace(0, tab, shown);
    }
    return lines.join(u'\n');
}

// On stderr, so that the table on stdout stays a table: which workbook, and which setting
// chose it. A teacher checks a lab computer's set-up with this.
void tellRankingPlace(const RankingPlace& place) {
    const QString path = QDir::toNativeSeparators(QFileInfo(place.path).absoluteFilePath());
    QString from;
    switch (place.from) {
    case RankingPlace::From::CommandLine:
        from = CommandLine::tr("set by --ranking");
        break;
    case RankingPlace::From::UserSettings:
    case RankingPlace::From::SystemSettings:
        from = CommandLine::tr("set by \"path\" in [ranking] of %1").arg(place.settingsFile);
        break;
    case RankingPlace::From::Default:
        from = CommandLine::tr("the default: no --ranking, and no \"path\" in [ranking] of %1")
                   .arg(rankingSettingsFiles().join(CommandLine::tr(" or ")));
        break;
    }
    QTextStream(stderr) << CommandLine::tr("Ranking workbook: %1").arg(path) << '\n'
                        << "  (" << from << ")\n";
}

int printRankingTable(const QString& path) {
    QString table;
    const store::Outcome outcome = store::RankingBook(path).read(
        [&](const store::Sheet& sheet) { table = ranking::formatRankingTable(sheet); });
    if (!outcome.ok()) {
        // A terminal is the teacher's: the whole path, and the reason on the same line.
        complain(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) +
                 QStringLiteral(": ") +
                 ranking::reasonText(outcome.reason, outcome.argument).remove(u'\n'));
        return 1;
    }
    QTextStream(stdout) << inCommandLineLanguage(table);
    return 0;
}

// The default workbook's folder comes from `variable`, whose value is not
// UTF-8: said on stderr and, for a game started from a menu, in a box.
int refuseDataFolder(const QString& variable, bool showsWindows) {
    complain(CommandLine::tr("%1 is not valid UTF-8, so the rankings' folder cannot be found: "
                             "set %1 to a UTF-8 path, or choose a workbook with --ranking")
                 .arg(variable));
    if (showsWindows)
        forms::QtBoxes().message(
            nullptr, // no window is open yet
            QStringLiteral("環境変数 %1 が UTF-8 ではないため、ランキングを保存するフォルダが"
                           "決められません。%1 を UTF-8 のパスに直すか、--ranking でランキングの"
                           "ファイルを指定してください。")
                .arg(variable));
    return 1;
}

int writeSnapshotPictures(const QString& dir) {
    const SnapshotResult result = writeSnapshots(dir);
    if (!result.error.isEmpty()) {
        complain(CommandLine::tr("cannot write the pictures to %1: %2").arg(dir, result.error));
        return 1;
    }
    QTextStream(stdout) << CommandLine::tr("%1 pictures written to %2").arg(result.written).arg(dir)
                        << '\n';
    return 0;
}

int playGame(QApplication& app, const QString& rankingPath, const QString& first) {
    forms::QtClock clock;
    forms::QtBoxes boxes;
    forms::QtBeeper beeper;
    forms::Random random(quint64(QDateTime::currentMSecsSinceEpoch()),
                         [] { return quint64(QDateTime::currentMSecsSinceEpoch()); });
    Game game({clock, boxes, beeper, random}, rankingPath);
    if (!game.runtime().has(first))
        return refuse(CommandLine::tr("no screen named '%1' (screens: %2)")
                          .arg(first, game.runtime().screenNames().join(QStringLiteral(", "))));
    game.runtime().open(first);
    // Entries an earlier game could not save go in now that the menu is up.
    game.rankings().saveKeptEntries();
    return app.exec();
}

} // namespace

int runCommandLine(QApplication& app) {
    platformStarted();
    // The command line speaks the locale's language; the screens, set up
    // after it, Japanese.
    nameApplication();
    installCommandLineLanguage();
    const CommandLine line(app.arguments());
    const QCommandLineParser& parser = line.parser;
    if (!line.error.isEmpty())
        return refuse(line.error);
    if (parser.isSet(line.help)) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (parser.isSet(line.version)) {
        QTextStream(stdout) << QApplication::applicationName() << ' '
                            << QApplication::applicationVersion() << '\n';
        return 0;
    }
    setUpInterface(app);

    if (parser.isSet(line.snapshot))
        return writeSnapshotPictures(parser.value(line.snapshot));
    const RankingPlace place = findRankingPlace(
        parser.isSet(line.ranking) ? std::optional(parser.value(line.ranking)) : std::nullopt);
    if (!place.fault.isEmpty())
        return refuseDataFolder(place.fault, !parser.isSet(line.printRanking));
    if (parser.isSet(line.printRanking)) {
        tellRankingPlace(place);
        return printRankingTable(place.path);
    }
    return playGame(app, place.path,
                    parser.isSet(line.screen) ? parser.value(line.screen) : QStringLiteral("main"));
}

} // namespace shell
