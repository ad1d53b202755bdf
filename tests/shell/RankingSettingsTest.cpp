// SPDX-License-Identifier: GPL-3.0-or-later
// Which workbook the program uses: --ranking over the player's settings file over the
// system-wide one over the data folder, each in temporary XDG folders, as a lab's computers
// find it.

#include "book/RankingBook.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A home, a data folder, the player's configuration folder and two system-wide ones.
struct Folders {
    // Must stay the first member: the paths below are built from it in order of declaration. The
    // folder and all in it are removed with this object.
    QTemporaryDir root;
    QString home = root.filePath(u"home"_s);
    QString data = root.filePath(u"data"_s);
    QString user = root.filePath(u"config"_s);
    QString system1 = root.filePath(u"xdg1"_s);
    QString system2 = root.filePath(u"xdg2"_s);

    Folders() {
        // Only these five folders are made; writeWorkbook() makes those below them.
        for (const QString& f : {home, data, user, system1, system2})
            QDir().mkpath(f);
    }
};

void writeText(const QString& path, const QString& text) {
    QFile f(path);
    // A failed ASSERT leaves only this function; the test records the failure and goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// A workbook whose first mole is `name`, so that the table printed tells which one was read.
void writeWorkbook(const QString& path, const QString& name) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // The cell at 2, 2 is what --print-ranking shows as the name of mole 1, which the test looks
    // for.
    ASSERT_TRUE(
        store::RankingBook(path).modify([&](store::Sheet& s) { s.setText(2, 2, name); }, 0).ok());
}

struct Printed {
    int exitCode;
    QString out, err;
};

// Runs the program with --print-ranking and the given arguments, in an environment where home,
// data and settings all lie in the test's folders, so the real ones of whoever runs the tests play
// no part.
Printed printRanking(const Folders& f, const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These would override LANG, and the test compares the messages word for word in English.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    // UTF-8, since the workbook's path holds Japanese characters.
    env.insert(u"LANG"_s, u"C.UTF-8"_s);
    env.insert(u"HOME"_s, f.home);
    env.insert(u"XDG_DATA_HOME"_s, f.data);
    env.insert(u"XDG_CONFIG_HOME"_s, f.user);
    // The folder named first takes precedence, so system1 wins over system2.
    env.insert(u"XDG_CONFIG_DIRS"_s, f.system1 + u':' + f.system2);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(WAKUMOKO_BINARY), QStringList{u"--print-ranking"_s} + arguments);
    // A program that is not done after 60 seconds is killed.
    if (!p.waitForFinished(60000))
        p.kill();
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// Each case writes its settings files, puts a workbook at every path that any case may choose, and
// runs the program once. The table printed shows which workbook was read, and the error output
// which setting chose it. ROOT in the texts stands for the temporary folder, whose path is known
// only at run time.
TEST(RankingSettings, CommandLineOverUserOverSystemOverTheDataFolderWithTheHomeExpanded) {
    const struct Case {
        const char* what;
        QString system1, system2, user; // [ranking] path in each file; null for no file
        QStringList arguments;
        QString expected;  // the workbook used, relative to the temporary root
        QString decidedBy; // what --print-ranking says chose it
    } cases[] = {
        {"no settings files",
         {},
         {},
         {},
         {},
         u"data/wakumoko/ランキング.xlsx"_s,
         u"the default: no --ranking, and no \"path\" in [ranking] of ROOT/config/wakumoko.conf "
         "or ROOT/xdg1/wakumoko.conf or ROOT/xdg2/wakumoko.conf"_s},
        {"the last system folder",
         {},
         u"ROOT/lab/r.xlsx"_s,
         {},
         {},
         u"lab/r.xlsx"_s,
         u"set by \"path\" in [ranking] of ROOT/xdg2/wakumoko.conf"_s},
        {"the first system folder over the last",
         u"ROOT/lab/first.xlsx"_s,
         u"ROOT/lab/r.xlsx"_s,
         {},
         {},
         u"lab/first.xlsx"_s,
         u"set by \"path\" in [ranking] of ROOT/xdg1/wakumoko.conf"_s},
        {"the player's file over the system's",
         {},
         u"ROOT/lab/r.xlsx"_s,
         u"ROOT/mine.xlsx"_s,
         {},
         u"mine.xlsx"_s,
         u"set by \"path\" in [ranking] of ROOT/config/wakumoko.conf"_s},
        {"--ranking over both",
         {},
         u"ROOT/lab/r.xlsx"_s,
         u"ROOT/mine.xlsx"_s,
         {u"--ranking"_s, u"ROOT/given.xlsx"_s},
         u"given.xlsx"_s,
         u"set by --ranking"_s},
        {"a blank line falls through",
         {},
         u"ROOT/lab/r.xlsx"_s,
         u""_s,
         {},
         u"lab/r.xlsx"_s,
         u"set by \"path\" in [ranking] of ROOT/xdg2/wakumoko.conf"_s},
        {"~ for smbnetfs's per-account path",
         u"~/smb/server/wakumoko/ランキング.xlsx"_s,
         {},
         {},
         {},
         u"home/smb/server/wakumoko/ランキング.xlsx"_s,
         u"set by \"path\" in [ranking] of ROOT/xdg1/wakumoko.conf"_s},
        {"$HOME",
         {},
         {},
         u"$HOME/r.xlsx"_s,
         {},
         u"home/r.xlsx"_s,
         u"set by \"path\" in [ranking] of ROOT/config/wakumoko.conf"_s},
        {"${HOME}",
         {},
         {},
         u"${HOME}/r.xlsx"_s,
         {},
         u"home/r.xlsx"_s,
         u"set by \"path\" in [ranking] of ROOT/config/wakumoko.conf"_s},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // New folders for each case, so no settings file is left over from the one before.
        Folders f;
        const QString root = f.root.path();
        // Takes its text by value, so the table of cases keeps its ROOT.
        const auto inRoot = [&](QString text) { return text.replace(u"ROOT"_s, root); };
        const std::pair<QString, QString> files[] = {
            {f.system1, k.system1}, {f.system2, k.system2}, {f.user, k.user}};
        // Only a null path leaves the file out. The section [other] holds a "path" as well, so a
        // program that ignored the section names could pick the wrong one.
        for (const auto& [folder, path] : files)
            if (!path.isNull())
                writeText(folder + u"/wakumoko.conf"_s,
                          u"[other]\npath=/not/this.xlsx\n[ranking]\npath="_s + inRoot(path) +
                              u'\n');
        // Every workbook the lab might use, each with a first mole of its own name.
        const QString expected = QDir(root).filePath(k.expected);
        // All of them exist, so a wrong choice shows up as another name in the table and not as a
        // missing file. Each one's first mole is its own relative path: in the "$HOME" case the
        // program must open ROOT/home/r.xlsx and print "home/r.xlsx" as mole 1.
        for (const QString& candidate :
             {u"data/wakumoko/ランキング.xlsx"_s, u"lab/r.xlsx"_s, u"lab/first.xlsx"_s,
              u"mine.xlsx"_s, u"given.xlsx"_s, u"home/smb/server/wakumoko/ランキング.xlsx"_s,
              u"home/r.xlsx"_s})
            writeWorkbook(QDir(root).filePath(candidate), candidate);
        QStringList arguments;
        for (const QString& a : k.arguments)
            arguments << inRoot(a);

        const Printed run = printRanking(f, arguments);
        // A failure here ends the whole test, the cases still to come included; the trace above
        // tells which case it was.
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The tabs on both sides make the whole name match, not just a part of it.
        EXPECT_TRUE(run.out.contains(u"mole\t1\t"_s + k.expected + u'\t')) << run.out.toStdString();
        // The whole error output is compared, so an extra warning fails the case too.
        EXPECT_EQ(run.err,
                  u"Ranking workbook: "_s + expected + u"\n  ("_s + inRoot(k.decidedBy) + u")\n"_s);
    }
}
