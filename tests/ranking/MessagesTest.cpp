// SPDX-License-Identifier: GPL-3.0-or-later
// What a pupil reads when the ranking workbook lets them down, as the boxes lay it out.

#include "ranking/Messages.h"
#include "forms/QtServices.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using store::Outcome;
using store::Reason;

namespace {

// The lines of a box's text as its label wraps them at the width the box gave it. A word-wrapped
// QLabel lays plain text out in a document without margins, at its contents' width.
QStringList wrappedLines(const QLabel& label) {
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(label.font());
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    document.setPlainText(label.text());
    document.setTextWidth(label.contentsRect().width());
    document.size(); // lays the text out
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines << block.text().mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    return lines;
}

// A line a box should never show: punctuation or brackets alone, or one character that a
// bracket or full stop dragged along ("い)", "い。").
bool isStranded(const QString& line) {
    int letters = 0;
    bool punctuation = false;
    for (const QChar c : line) {
        if (c.isPunct() || c.isSymbol())
            punctuation = true;
        else if (!c.isSpace())
            ++letters;
    }
    return letters == 0 || (letters == 1 && punctuation);
}

// The label of each box that opens while it lives, then the box is closed.
class BoxReader {
  public:
    BoxReader() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (auto* label = box->findChild<QLabel*>(u"qt_msgbox_label"_s))
                lines = wrappedLines(*label);
            box->reject();
        });
        timer_.start();
    }
    QStringList lines;

  private:
    QTimer timer_;
};

// Every reason the store gives, with an argument where its sentence names one.
struct ReasonCase {
    Reason reason;
    QString argument;
};

std::vector<ReasonCase> everyReason() {
    std::vector<ReasonCase> reasons;
    for (int r = int(Reason::None) + 1; r <= int(Reason::LockNotOverwritable); ++r)
        reasons.push_back({Reason(r), {}});
    for (ReasonCase& c : reasons)
        switch (c.reason) {
        case Reason::CannotKeepGroup:
        case Reason::NotInGroup:
            c.argument = u"wakumoko"_s;
            break;
        case Reason::StickyFolder:
            c.argument = u"pupil07"_s;
            break;
        case Reason::LockIsFolder:
        case Reason::LockIsLink:
        case Reason::LockIsOther:
            c.argument = u"/home/pupil03/smb/labserver/wakumoko/ランキング.xlsx.lock"_s;
            break;
        case Reason::OpenInSpreadsheet:
            c.argument = u"先生（teacher-pc）"_s;
            break;
        default:
            break;
        }
    return reasons;
}

} // namespace

TEST(RankingMessages, EveryBoxNamesTheWorkbookByItsNameAndStrandsNoBracketOrPunctuation) {
    // A pupil's workbook through smbnetfs: a long path that the box must not spell out.
    const QString workbook = u"/home/pupil03/smb/labserver/wakumoko/ランキング.xlsx"_s;
    const QString kept = u"/home/pupil03/.local/share/wakumoko/kept-0123456789abcdef.json"_s;
    forms::QtBoxes boxes;
    for (const ReasonCase& c : everyReason()) {
        struct Shown {
            const char* what;
            QString text;
            bool retry; // a busy workbook asks Retry/Cancel in a box with an icon
        };
        const Shown shown[] = {
            {"read",
             ranking::message(
                 {Outcome::Kind::ReadFailed, c.reason, workbook, c.argument, u"detail"_s}),
             false},
            {"write",
             ranking::message(
                 {Outcome::Kind::WriteFailed, c.reason, workbook, c.argument, u"detail"_s}),
             false},
            {"busy",
             ranking::message(
                 {Outcome::Kind::LockBusy, c.reason, workbook, c.argument, u"detail"_s}),
             true},
            {"kept file",
             ranking::keptFileProblem(
                 {Outcome::Kind::WriteFailed, c.reason, kept, c.argument, u"detail"_s}),
             false},
        };
        for (const Shown& s : shown) {
            SCOPED_TRACE(std::string(s.what) + " box, reason " + std::to_string(int(c.reason)));
            const QString why = ranking::reasonText(c.reason, c.argument);
            EXPECT_FALSE(why.isEmpty());
            // A kept file is never an .xlsx: its damage is told in a sentence of its own.
            if (c.reason != Reason::Damaged || s.what != std::string("kept file")) {
                EXPECT_TRUE(QString(s.text).remove(u'\n').contains(QString(why).remove(u'\n')))
                    << s.text.toStdString();
            }
            EXPECT_FALSE(s.text.contains(u"/home/pupil03/smb/labserver/wakumoko/ランキング"_s))
                << s.text.toStdString();
            if (s.what != std::string("kept file")) {
                EXPECT_TRUE(s.text.contains(u"「ランキング.xlsx」"_s)) << s.text.toStdString();
            }

            BoxReader reader;
            if (s.retry)
                boxes.retry(nullptr, s.text);
            else
                boxes.message(nullptr, s.text);
            ASSERT_FALSE(reader.lines.isEmpty());
            for (const QString& line : std::as_const(reader.lines))
                EXPECT_FALSE(isStranded(line)) << "line \"" << line.toStdString() << "\" of\n"
                                               << reader.lines.join(u'\n').toStdString();
        }
    }
}

TEST(RankingMessages, OnlyAProblemThePupilCannotActOnSendsThemToTheTeacher) {
    const QString teacher = u"先生に知らせてください"_s;
    const struct {
        Reason reason;
        QString argument;
        bool tellTeacher;
    } cases[] = {
        {Reason::LockBusyElsewhere, {}, false},
        {Reason::LockStarting, {}, false},
        {Reason::LockTakenOver, {}, false},
        // Whoever has it open closes it; the pupil waits and tries again.
        {Reason::OpenInSpreadsheet, u"先生（teacher-pc）"_s, false},
        {Reason::ShareUnreachable, {}, true},
        {Reason::LockNotOverwritable, {}, true},
        {Reason::NotInGroup, u"wakumoko"_s, true},
        {Reason::DiskFull, {}, true},
    };
    for (const auto& c : cases) {
        const QString text = ranking::reasonText(c.reason, c.argument);
        EXPECT_EQ(text.contains(teacher), c.tellTeacher) << text.toStdString();
        EXPECT_FALSE(text.contains(u"ファイルを閉じて"_s)) << text.toStdString();
    }
    EXPECT_TRUE(ranking::reasonText(Reason::OpenInSpreadsheet, u"先生（teacher-pc）"_s)
                    .startsWith(u"先生（teacher-pc） が"_s));
}

TEST(RankingMessages, AProblemWithTheFolderNamesTheFolderForTheTeacher) {
    const QString workbook = u"/home/pupil03/smb/labserver/wakumoko/ランキング.xlsx"_s;
    const QString folderLine = u"フォルダー：/home/pupil03/smb/labserver/wakumoko"_s;
    EXPECT_TRUE(
        ranking::message({Outcome::Kind::WriteFailed, Reason::ShareUnreachable, workbook, {}, {}})
            .endsWith(u'\n' + folderLine));
    EXPECT_FALSE(ranking::message({Outcome::Kind::ReadFailed, Reason::Damaged, workbook, {}, {}})
                     .contains(folderLine));
}
