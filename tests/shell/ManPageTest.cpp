// SPDX-License-Identifier: GPL-3.0-or-later
// The manual page and --help name the same options, so that neither drifts
// from the other.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace Qt::StringLiterals;

namespace {

using Options = std::set<std::string>;

// Every option --help lists: "  -h, --help" and "  --ranking <PATH>" lines.
Options optionsOfHelp() {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"LANGUAGE"_s);
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(WAKUMOKO_BINARY), {u"--help"_s});
    p.waitForFinished(60000);
    Options options;
    const QRegularExpression item(u"^\\s+(-[^<\\s,]*)(?:,\\s*(-[^<\\s,]*))?"_s,
                                  QRegularExpression::MultilineOption);
    for (const auto& m : item.globalMatch(QString::fromUtf8(p.readAllStandardOutput())))
        for (int i = 1; i <= 2; ++i)
            if (m.hasCaptured(i))
                options.insert(m.captured(i).toStdString());
    return options;
}

// Every option the OPTIONS section describes: the line after each .TP.
Options optionsOfManPage() {
    QFile page(QStringLiteral(WAKUMOKO_MAN_PAGE));
    if (!page.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(page.readAll());
    const qsizetype from = text.indexOf(u"\n.SH OPTIONS"_s);
    const QString section = text.mid(from, text.indexOf(u"\n.SH "_s, from + 1) - from);
    Options options;
    const QRegularExpression tagLine(u"^\\.TP\\n(.*)$"_s, QRegularExpression::MultilineOption);
    const QRegularExpression option(u"(\\\\-(?:\\\\-)?[a-z][a-z\\\\-]*)"_s);
    for (const auto& tag : tagLine.globalMatch(section))
        for (const auto& o : option.globalMatch(tag.captured(1)))
            options.insert(o.captured(1).replace(u"\\-"_s, u"-"_s).toStdString());
    return options;
}

} // namespace

TEST(ManPage, DescribesExactlyTheOptionsOfTheHelp) {
    const Options help = optionsOfHelp();
    ASSERT_TRUE(help.count("--print-ranking")) << "no options found in --help";
    EXPECT_EQ(optionsOfManPage(), help);
}
