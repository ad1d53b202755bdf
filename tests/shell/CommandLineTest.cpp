// The program's command line, run as a separate process the way a player or a
// script starts it.

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Finished {
    int exitCode;
    QString out, err;
};

Finished runProgram(const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(WAKUMOKO_BINARY), arguments);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(CommandLine, RefusesAnEmptyPathAndStrayArgumentsWithTheUsageText) {
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("r.xlsx"));
    const QStringList refused[] = {
        {QStringLiteral("--ranking"), QString()},
        {QStringLiteral("--ranking="), QStringLiteral("--print-ranking")},
        {QStringLiteral("--ranking"), book, QStringLiteral("extra")},
        {QStringLiteral("--print-ranking"), QStringLiteral("--no-such-option")},
        {QStringLiteral("--screen")},
    };
    for (const QStringList& arguments : refused) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const Finished run = runProgram(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("Usage:"))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(book));
}

TEST(CommandLine, PrintingTheRankingOfAMissingFolderCreatesNothing) {
    QTemporaryDir dir;
    const Finished run = runProgram({QStringLiteral("--print-ranking"), QStringLiteral("--ranking"),
                                     dir.filePath(QStringLiteral("typo/r.xlsx"))});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.out.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("typo"))));
}
