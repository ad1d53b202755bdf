// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace shell {

namespace {

// The game's own texts (compiled in from translations/*.ts), in the first of
// the locale's languages that has them; empty for English.
QTranslator& ownTexts() {
    static QTranslator translator;
    static const bool loaded = translator.load(QLocale::system(), QStringLiteral("wakumoko"),
                                               QStringLiteral("_"), QStringLiteral(":/i18n"));
    Q_UNUSED(loaded);
    return translator;
}

// Qt's own texts: one translator, in one language at a time.
QTranslator qtTexts;

} // namespace

QString commandLineText(const char* context, const char* source) {
    const QString translated = ownTexts().translate(context, source);
    return translated.isEmpty() ? QString::fromUtf8(source) : translated;
}

void installCommandLineLanguage() {
    QTranslator& own = ownTexts();
    if (own.isEmpty())
        return; // English: Qt's texts are English already
    QCoreApplication::installTranslator(&own);
    // Qt's parser texts in the same language as ours, never in a third one.
    installQtTexts(QLocale(own.language()));
}

void installQtTexts(const QLocale& locale) {
    if (!qtTexts.isEmpty() && QLocale(qtTexts.language()).language() == locale.language())
        return;
    QCoreApplication::removeTranslator(&qtTexts);
    if (qtTexts.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
}

} // namespace shell
