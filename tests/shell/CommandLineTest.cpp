// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line, run as a separate process the way a player or a
// script starts it.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Starts the built program as a child process and judges it by what a caller can see: exit status,
// the two output streams and the files left behind. runProgram() fixes the locale and the display
// for a run and returns the result as a Finished. Most tests go through it; the snapshot and
// Wayland tests need other settings and set up their own process. Files are written to temporary
// folders, so runs do not touch one another.
struct Finished {
    int exitCode; // -1 for a crash
    QString out, err;
};

// None leaves the platform variable unset as well, which shows which answers the program can give
// before it needs a display.
enum class Display { Offscreen, None };

// The program in the C locale with LANGUAGE naming the language of its texts
// ("" for none), on the offscreen platform or with no display at all.
Finished runProgram(const QStringList& arguments, const char* language = "",
                    Display display = Display::Offscreen) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Taken out of the inherited environment so that the tester's desktop and language cannot
    // change the result. LC_ALL and LC_MESSAGES would override the LANG set below.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "XDG_RUNTIME_DIR", "DISPLAY",
                             "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(u"LANG"_s, u"C.UTF-8"_s);
    env.insert(u"LANGUAGE"_s, QString::fromLatin1(language));
    if (display == Display::Offscreen)
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(WAKUMOKO_BINARY), arguments);
    // Gives the program end-of-file on its standard input, so it cannot wait for typing.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        p.kill();
    // No case expects -1, so a crash cannot pass for one of the statuses 0, 1 or 2.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// The table fixes the meaning of the exit status: 0 for a request that was answered, 2 for a
// command line that makes no sense, 1 for a sensible request that failed. Answers go to stdout and
// complaints to stderr, and the other stream stays empty.
TEST(CommandLine, AnswersEachCaseOnTheRightStreamWithItsExitStatus) {
    QTemporaryDir dir;
    const QString book = dir.filePath(u"r.xlsx"_s);
    // x
    const QString aFile = dir.filePath(u"file"_s);
    {
        QFile f(aFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The hints are joined onto patterns, so they are read as regular expressions too; their full
    // stops also match themselves.
    const QString hintEn = u"Try 'wakumoko --help' for more information.\n"_s;
    const QString hintJa = u"詳しくは 'wakumoko --help' を見てください。\n"_s;
    // An empty pattern matches only empty output, so {} requires silence on that stream. Literal
    // brackets in a message must be escaped.
    const struct Case {
        QStringList arguments;
        const char* language;
        Display display;
        int exitCode;
        QString out; // a regular expression the whole of stdout matches
        QString err; // the same for stderr
    } cases[] = {
        {{u"--version"_s}, "", Display::None, 0, u"wakumoko \\d+\\.\\d+\\.\\d+\n"_s, {}},
        {{u"--help"_s}, "", Display::None, 0, u"Usage: .*--print-ranking.*"_s, {}},
        {{u"-h"_s}, "ja", Display::None, 0, u"使い方: .*ランキング.*"_s, {}},
        // Usage errors: one line, then the hint, in the help's language.
        {{u"--no-such-option"_s},
         "",
         Display::None,
         2,
         {},
         u"wakumoko: Unknown option 'no-such-option'.\n"_s + hintEn},
        {{u"--no-such-option"_s},
         "ja",
         Display::None,
         2,
         {},
         u"wakumoko: 'no-such-option' は未知のオプションです。\n"_s + hintJa},
        {{u"--ranking"_s, QString()},
         "",
         Display::None,
         2,
         {},
         u"wakumoko: --ranking needs the path of a workbook\n"_s + hintEn},
        {{u"--ranking="_s, u"--print-ranking"_s},
         "ja",
         Display::None,
         2,
         {},
         u"wakumoko: --ranking にはブックのパスが必要です\n"_s + hintJa},
        {{u"--ranking"_s, book, u"extra"_s},
         "",
         Display::None,
         2,
         {},
         u"wakumoko: unexpected argument 'extra'\n"_s + hintEn},
        {{u"--screen"_s},
         "",
         Display::None,
         2,
         {},
         u"wakumoko: Missing value after '--screen'.\n"_s + hintEn},
        {{u"--snapshot"_s, dir.path(), u"--print-ranking"_s},
         "",
         Display::None,
         2,
         {},
         u"wakumoko: --snapshot and --print-ranking cannot be used together\n"_s + hintEn},
        {{u"--print-ranking"_s, u"--screen"_s, u"main"_s},
         "ja",
         Display::None,
         2,
         {},
         u"wakumoko: --screen と --print-ranking は一緒に使えません\n"_s + hintJa},
        {{u"--screen"_s, u"nosuch"_s, u"--ranking"_s, book},
         "",
         Display::Offscreen,
         2,
         {},
         u"wakumoko: no screen named 'nosuch' \\(screens: .*main.*\\)\n"_s + hintEn},
        // Failures: one line that says why, status 1.
        {{u"--snapshot"_s, aFile + u"/pictures"_s},
         "",
         Display::None,
         1,
         {},
         u"wakumoko: cannot write the pictures to .*/file/pictures: .+\n"_s},
        {{u"--ranking"_s, book},
         "",
         Display::None,
         1,
         {},
         u"wakumoko: no display to open the game on \\(DISPLAY is not set\\)\n"_s},
        {{},
         "ja",
         Display::None,
         1,
         {},
         u"wakumoko: ゲームを表示するディスプレイがありません \\(DISPLAY が設定されていません\\)\n"_s},
    };
    for (const Case& k : cases) {
        // Names the command line and language in a failure message, since the cases share the same
        // checks.
        SCOPED_TRACE((k.arguments.join(u' ') + u" LANGUAGE="_s + QString::fromLatin1(k.language))
                         .toStdString());
        const Finished run = runProgram(k.arguments, k.language, k.display);
        EXPECT_EQ(run.exitCode, k.exitCode);
        const auto whole = [](const QString& pattern) {
            // Anchoring makes the pattern cover the whole stream, so an extra warning line fails
            // the case. The dot has to match line breaks for .* to span a help text of many lines.
            return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                      QRegularExpression::DotMatchesEverythingOption);
        };
        EXPECT_TRUE(whole(k.out).match(run.out).hasMatch()) << run.out.toStdString();
        EXPECT_TRUE(whole(k.err).match(run.err).hasMatch()) << run.err.toStdString();
    }
    // Several refused runs above were given this path.
    EXPECT_FALSE(QFileInfo::exists(book)); // nothing refused created a workbook
}

// A mistyped folder must be reported and not created on the way to an empty ranking.
TEST(CommandLine, PrintingTheRankingOfAMissingFolderSaysSoAndCreatesNothing) {
    QTemporaryDir dir;
    const Finished run = runProgram({QStringLiteral("--print-ranking"), QStringLiteral("--ranking"),
                                     dir.filePath(QStringLiteral("typo/r.xlsx"))});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.err.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("typo"))));
}

// The scale factor of 2 doubles the size of the picture: 505 x 297 becomes 1010 x 594.
TEST(CommandLine, SnapshotsShowMomentsOfPlayAtTheDisplayScale) {
    QTemporaryDir dir;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_SCALE_FACTOR"_s, u"2"_s);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(WAKUMOKO_BINARY), {u"--snapshot"_s, dir.path()});
    // Taking all the pictures is allowed twice the time of an ordinary run.
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The main menu's inner size is 505 x 297 at scale 1.
    EXPECT_EQ(QImage(dir.filePath(u"main.png"_s)).size(), QSize(1010, 594));
    // A QImage is null when its file is missing or cannot be decoded, so this covers both.
    for (const char* moment :
         {"moguramain-playing", "surotomain-spinning", "ikuseitougi-bout", "mogurarank-filled"})
        EXPECT_FALSE(
            QImage(QDir(dir.path()).filePath(QString::fromLatin1(moment) + u".png"_s)).isNull())
            << moment;
}

namespace {

// Columns a terminal gives `line`: two for the wide characters of East Asian
// scripts (kana, kanji, full-width forms), one for the others.
int columns(const QString& line) {
    int n = 0;
    // Going through UTF-32 counts a character outside the basic plane once and not as two
    // surrogates. For example 順位 takes four columns, while half-width katakana start at U+FF61,
    // just past the full-width range, and take one each.
    for (const char32_t c : line.toUcs4())
        n += (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                     (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                     (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                     (c >= 0xFFE0 && c <= 0xFFE6)
                 ? 2
                 : 1;
    return n;
}

} // namespace

// Counting characters would not do for the Japanese help, where 41 wide characters already
// overflow the line.
TEST(CommandLine, HelpFitsAnEightyColumnTerminalInEveryLanguage) {
    for (const char* language : {"", "ja"}) {
        const Finished run = runProgram({u"--help"_s}, language, Display::None);
        ASSERT_EQ(run.exitCode, 0) << language;
        for (const QString& line : run.out.split(u'\n'))
            EXPECT_LE(columns(line), 80) << language << ": " << line.toStdString();
    }
}

TEST(CommandLine, RankingTableSpeaksTheLanguageOfTheHelp) {
    QTemporaryDir dir;
    // The workbook does not exist before the first run, yet its folder does, and that is enough
    // for printing to succeed.
    const QString book = dir.filePath(u"r.xlsx"_s);
    const struct {
        const char* language;
        QString header, firstCorner;
    } cases[] = {{"", u"corner\tplace\tname\tscore\tcomment"_s, u"mole\t1\t"_s},
                 {"ja", u"コーナー\t順位\t名前\t得点\tコメント"_s, u"モグラ叩き\t1\t"_s}};
    for (const auto& k : cases) {
        const Finished run = runProgram({u"--print-ranking"_s, u"--ranking"_s, book}, k.language);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList lines = run.out.split(u'\n');
        // split() yields an empty last entry after the final line break, hence 11 entries for ten
        // lines. The check must come before lines[0] and lines[1] are read.
        ASSERT_EQ(lines.size(), 11) << run.out.toStdString(); // a header, nine places, ""
        EXPECT_EQ(lines[0], k.header);
        EXPECT_TRUE(lines[1].startsWith(k.firstCorner)) << lines[1].toStdString();
    }
}

TEST(CommandLine, AWaylandDesktopWithoutXWaylandOrQtsWaylandPluginIsToldWhatToInstall) {
    // A copy of the program whose qt.conf points Qt at a folder without
    // plugins, as on a system without qt6-wayland.
    QTemporaryDir dir;
    const QString program = dir.filePath(u"wakumoko"_s);
    // Qt looks for qt.conf beside the executable, so the program is copied to a folder where the
    // test can place one.
    ASSERT_TRUE(QFile::copy(QStringLiteral(WAKUMOKO_BINARY), program));
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"plugins"_s));
    QFile conf(dir.filePath(u"qt.conf"_s));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    ASSERT_GT(conf.write("[Paths]\nPlugins = " + dir.filePath(u"plugins"_s).toUtf8() + "\n"), 0);
    // Closing writes out the buffered text before the program starts and reads it.
    conf.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // DISPLAY would offer an X11 way out and QT_PLUGIN_PATH could still lead to the real plugins.
    // The language variables go so that the message comes in English.
    for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM", "QT_PLUGIN_PATH", "LANGUAGE", "LC_ALL"})
        env.remove(QString::fromLatin1(name));
    env.insert(u"LANG"_s, u"C.UTF-8"_s);
    // The name reappears in the expected message, so the two have to change together.
    env.insert(u"WAYLAND_DISPLAY"_s, u"wakumoko-none"_s);
    p.setProcessEnvironment(env);
    p.start(program, {u"--ranking"_s, dir.filePath(u"r.xlsx"_s)});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    // An exact comparison, unlike the patterns above: nothing else may appear on stderr, including
    // Qt's own complaints.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()),
              u"wakumoko: cannot open a window on Wayland display wakumoko-none without "
              "XWayland: install qt6-wayland\n"_s);
}
