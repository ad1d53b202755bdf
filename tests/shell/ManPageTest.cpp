// SPDX-License-Identifier: GPL-3.0-or-later
// The manual pages, English and Japanese, and --help name the same options,
// so that none drifts from the others.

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

// Every option the options section (its heading `heading`) of the page at
// `path` describes: the line after each .TP.
Options optionsOfManPage(const QString& path, const QString& heading) {
    QFile page(path);
    if (!page.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(page.readAll());
    const qsizetype from = text.indexOf(u"\n.SH "_s + heading);
    if (from < 0)
        return {};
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

TEST(ManPage, EachLanguageDescribesExactlyTheOptionsOfTheHelp) {
    const Options help = optionsOfHelp();
    ASSERT_TRUE(help.count("--print-ranking")) << "no options found in --help";
    const QString english = QStringLiteral(WAKUMOKO_MAN_PAGE);
    const QString japanese = english.section(u'/', 0, -2) + u"/man-ja/wakumoko.6"_s;
    EXPECT_EQ(optionsOfManPage(english, u"OPTIONS"_s), help);
    EXPECT_EQ(optionsOfManPage(japanese, u"オプション"_s), help);
}
