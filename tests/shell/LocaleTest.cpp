// SPDX-License-Identifier: GPL-3.0-or-later
// A Japanese desktop shows the screens exactly as the C locale does: the
// same faces, the same captions, pixel for pixel.

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Locales.h"

namespace {

// The program's --snapshot pictures, taken in a program started under `locale`.
bool snapshotsUnder(const QString& locale, const QString& dir) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"})
        env.insert(QString::fromLatin1(name), locale);
    env.remove(QStringLiteral("LANGUAGE"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(WAKUMOKO_BINARY), {QStringLiteral("--snapshot"), dir});
    return program.waitForFinished(120000) && program.exitCode() == 0;
}

} // namespace

TEST(Locale, EveryScreenLooksTheSameUnderAJapaneseLocale) {
    if (!localeAvailable("ja_JP.UTF-8"))
        GTEST_SKIP() << "the ja_JP.UTF-8 locale is not generated here";
    QTemporaryDir c, japanese;
    ASSERT_TRUE(snapshotsUnder(QStringLiteral("C"), c.path()));
    ASSERT_TRUE(snapshotsUnder(QStringLiteral("ja_JP.UTF-8"), japanese.path()));
    const QStringList names =
        QDir(c.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(QDir(japanese.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name),
              names);
    for (const QString& name : names) {
        const QImage expected(QDir(c.path()).filePath(name));
        const QImage shown(QDir(japanese.path()).filePath(name));
        EXPECT_TRUE(shown == expected) << name.toStdString() << " differs under ja_JP.UTF-8";
    }
}
