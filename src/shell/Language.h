// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The language of the command line: its help, its errors and the one-line
// messages of a start that fails. Japanese where the locale asks for it
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), English otherwise. The screens and
// their boxes are Japanese whatever the locale.

#include <QLocale>
#include <QString>

namespace shell {

// A command-line text in the locale's language; usable before the
// application exists, as when the display cannot be opened.
QString commandLineText(const char* context, const char* source);

// Puts the command line's language in place for the parser's own texts
// ("Usage:", unknown options) and for tr(); called once the application exists.
void installCommandLineLanguage();

// Qt's own texts (the parser's, the boxes' buttons) in the language of
// `locale`, through one translator: a second call in the same language
// changes nothing, another language replaces the first.
void installQtTexts(const QLocale& locale);

} // namespace shell
