// SPDX-License-Identifier: GPL-3.0-or-later
// caption_fit: builds every screen at its design on the offscreen platform and
// prints, for each label and text box with text, whether every line of its
// text shows whole inside its box:
//   <screen>/<control>\t<fits|cut>\t<lines of text>\t<lines the box shows>
// with the fonts fontconfig offers this process, so that two runs with two
// sets of fonts can be compared. A one-line label always shows its line: a
// face with a taller line than the box is centred in it (the glyphs fit,
// their leading does not).

#include "forms/TestServices.h"
#include "shell/CommandLine.h"
#include "shell/Game.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    shell::setUpApplication(app);
    QTemporaryDir dir;
    forms::ScriptedServices services;
    shell::Game game(services.services(), dir.filePath(QStringLiteral("r.xlsx")), true, 0);
    game.runtime().setOnEnd([] {});
    QTextStream out(stdout);
    for (const QString& name : game.runtime().screenNames()) {
        game.runtime().open(name);
        forms::Screen& screen = game.runtime().screen(name);
        for (const QLabel* label : screen.window()->findChildren<QLabel*>()) {
            if (label->text().isEmpty() || label->objectName().isEmpty())
                continue;
            const QFontMetrics metrics(label->font());
            const int frame = label->height() - label->contentsRect().height();
            const int textHeight = label->heightForWidth(label->width()) - frame;
            const int lines = qRound(double(textHeight) / metrics.lineSpacing());
            // Line k ends (k - 1) line spacings and one glyph height down.
            const int room = label->contentsRect().height() - metrics.height();
            const int shown = room < 0 ? 1 : room / metrics.lineSpacing() + 1;
            out << name << '/' << label->objectName() << '\t' << (lines > shown ? "cut" : "fits")
                << '\t' << lines << '\t' << shown << '\n';
        }
        QCoreApplication::processEvents();
        for (QPlainTextEdit* box : screen.window()->findChildren<QPlainTextEdit*>()) {
            if (box->toPlainText().isEmpty())
                continue;
            // A text box scrolls by lines: what does not show is its range.
            const QScrollBar* bar = box->verticalScrollBar();
            const int shown = bar->pageStep();
            const int lines = bar->maximum() + shown;
            out << name << '/' << box->objectName() << '\t' << (lines > shown ? "cut" : "fits")
                << '\t' << lines << '\t' << shown << '\n';
        }
        game.runtime().endSystem();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return 0;
}
