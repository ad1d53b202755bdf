// SPDX-License-Identifier: GPL-3.0-or-later
// The faces that the designs' fonts resolve to, the same under any locale.

#include "forms/Fonts.h"
#include "RequiredTools.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QProcess>
#include <QRawFont>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Locales.h"

using namespace forms;

TEST(Fonts, EachDesignFontDrawsWithItsInstalledFace) {
    // The face is named as its file names itself, which is the same in
    // every locale; fontconfig's listing of it is not.
    const struct {
        const char* design;
        bool bold;
        const char* face;
        const char* style;
    } cases[] = {
        {"ＭＳ Ｐゴシック", false, "Monapo", "Regular"},
        {"ＭＳ ゴシック", false, "IPAGothic", "Regular"},
        {"ＪＳ明朝", false, "IPAPMincho", "Regular"},
        {"ＪＳ明朝", true, "IPAPMincho", "Regular"}, // emboldened
        {"HG正楷書体-PRO", false, "Klee One", "Regular"},
        {"HG正楷書体-PRO", true, "Klee One", "SemiBold"},
        {"HG丸ｺﾞｼｯｸM-PRO", false, "MotoyaLMaru", "W3 mono"},
        {"ＤＦPOP体", false, "SetoFont", "Regular"},
        {"ＤＦＰPOP体", true, "SetoFont", "Regular"},
        {"ＤＦＰ特太ゴシック体", false, "Noto Sans CJK JP", "Bold"}, // the heaviest there is
    };
    for (const auto& k : cases) {
        const QFont font = designFont({k.design, 12, k.bold});
        const QRawFont raw = QRawFont::fromFont(font);
        EXPECT_EQ(font.families(), QStringList{QString::fromUtf8(k.face)})
            << k.design << " asks for one face";
        EXPECT_EQ(raw.familyName(), QString::fromUtf8(k.face)) << k.design;
        EXPECT_EQ(raw.styleName(), QString::fromUtf8(k.style)) << k.design;
        if (k.bold) {
            EXPECT_GE(raw.weight(), QFont::Bold) << k.design;
        }
    }
    const QRawFont fallback = QRawFont::fromFont(defaultFont());
    EXPECT_EQ(fallback.familyName(), QStringLiteral("Monapo")) << "controls without a font";
}

TEST(Fonts, AJapaneseLocaleResolvesTheSameFaces) {
    if (!localeAvailable("ja_JP.UTF-8"))
        SKIP_WITHOUT_TOOL("the ja_JP.UTF-8 locale is not generated here");
    if (qEnvironmentVariableIsSet("WAKUMOKO_FONTS_CHILD"))
        GTEST_SKIP() << "already the run under the Japanese locale";
    // The locale reaches fontconfig only when a program starts, so the face
    // test runs again in a program started under it.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("ja_JP.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ja_JP.UTF-8"));
    env.insert(QStringLiteral("WAKUMOKO_FONTS_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=Fonts.EachDesignFontDrawsWithItsInstalledFace")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST(Fonts, WithNoJapaneseFaceInstalledOneLineSaysWhy) {
    // A font configuration with no font folder stands for a machine without
    // the fonts; the test program sets up the application as the game does,
    // so listing its tests is enough to reach the check.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString emptyConfig = dir.filePath(QStringLiteral("fonts.conf"));
    QFile file(emptyConfig);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray xml = "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" +
                           dir.filePath(QStringLiteral("cache")).toUtf8() +
                           "</cachedir></fontconfig>\n";
    ASSERT_EQ(file.write(xml), xml.size());
    ASSERT_TRUE(file.flush());
    file.close();

    const struct {
        const char* what;
        QString fontConfig; // empty: the system's
        qsizetype warnings;
    } cases[] = {
        {"no fonts", emptyConfig, 1},
        {"the system's fonts", {}, 0},
    };
    for (const auto& k : cases) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!k.fontConfig.isEmpty())
            env.insert(QStringLiteral("FONTCONFIG_FILE"), k.fontConfig);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_list_tests")});
        ASSERT_TRUE(child.waitForFinished(60000)) << k.what;
        EXPECT_EQ(child.exitCode(), 0) << k.what;
        const QStringList lines = QString::fromLocal8Bit(child.readAllStandardError())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList warnings =
            lines.filter(QStringLiteral("none of the Japanese fonts is installed"));
        EXPECT_EQ(warnings.size(), k.warnings) << k.what << ": " << lines.join('\n').toStdString();
        if (!warnings.isEmpty()) {
            EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("wakumoko: "))) << k.what;
            EXPECT_TRUE(warnings[0].contains(QStringLiteral("IPAPGothic"))) << k.what;
            EXPECT_TRUE(warnings[0].contains(QStringLiteral("fonts-ipafont-gothic"))) << k.what;
        }
    }
}

// A face that does not claim Latin (Monapo) draws a caption it covers from one
// engine, without falling back; text it lacks, or a face that claims Latin,
// keeps the fallbacks.
TEST(Fonts, OnlyACaptionTheFaceCoversIsDrawnWithoutFallback) {
    if (!QFontDatabase::families().contains(QStringLiteral("Monapo")))
        SKIP_WITHOUT_TOOL("fonts-monapo");
    const struct {
        const char* family;
        QString text;
        bool withoutFallback;
    } cases[] = {
        {"Monapo", QStringLiteral("メニューДＡ"), true},
        {"Monapo", QString::fromUcs4(U"笑\U0001F600"), false}, // an emoji Monapo lacks
        {"IPAPGothic", QStringLiteral("メニュー"), false},     // claims Latin: shared already
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        const QFont font(QString::fromLatin1(c.family), 12);
        const QFont chosen = fontWithoutFallback(font, c.text);
        EXPECT_EQ(bool(chosen.styleStrategy() & QFont::NoFontMerging), c.withoutFallback);
        EXPECT_EQ(chosen.family(), font.family());
        EXPECT_EQ(chosen.pointSizeF(), font.pointSizeF());
    }
}
