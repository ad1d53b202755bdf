// SPDX-License-Identifier: GPL-3.0-or-later
#include "ranking/Messages.h"

#include <QDir>
#include <QFileInfo>

namespace ranking {

using store::Outcome;
using store::Reason;

namespace {

// Asks the pupil to hand the problem on: only the teacher (or whoever set the computer up) can
// change the share, the folder's group or the installed packages.
const QString kTellTeacher = QStringLiteral("先生に知らせてください");
// For faults that may pass (a share that answered late): the pupil tries once more first.
const QString kRetryThenTeacher =
    QStringLiteral("もう一度お試しください。直らなければ、先生に知らせてください");

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

// Reasons about the folder rather than the file: the teacher has to find which folder (on a
// lab computer, which mount of which share), so the box names it.
// One sentence a line: a short sentence such as 先生に知らせてください then never wraps, and
// no line is left holding a last character and its full stop. The few sentences too long for
// one line of the box break after a comma of their own ("、\n").
QString sentencesOnLines(const QString& why) {
    QStringList sentences = why.split(u'。', Qt::SkipEmptyParts);
    for (QString& sentence : sentences)
        sentence += u'。';
    return sentences.join(u'\n');
}

bool namesTheFolder(Reason reason) {
    switch (reason) {
    case Reason::CannotCreateFolder:
    case Reason::DiskFull:
    case Reason::ReadOnlyDrive:
    case Reason::NoWritePermission:
    case Reason::StickyFolder:
    case Reason::LockFolderForbidden:
    case Reason::LockFolderMissing:
    case Reason::SpecialFolder:
    case Reason::NameTooLong:
    case Reason::NotInGroup:
    case Reason::ShareUnreachable:
    case Reason::LockNotOverwritable:
        return true;
    default:
        return false;
    }
}

} // namespace

QString reasonText(Reason reason, const QString& argument) {
    switch (reason) {
    case Reason::None:
        return {};
    case Reason::Damaged:
        return QStringLiteral("ファイルが壊れているか、Excel 形式（.xlsx）ではありません。") +
               kTellTeacher;
    case Reason::TooComplex:
        return QStringLiteral("ファイルが大きすぎるか、中身が複雑すぎます。") + kTellTeacher;
    case Reason::FileTooLarge:
        return QStringLiteral("ファイルが大きすぎます。") + kTellTeacher;
    case Reason::NoWorksheet:
        return QStringLiteral("選ばれているシートが見つからないか、表のシートではありません。") +
               kTellTeacher;
    case Reason::Unsupported:
        return QStringLiteral("この形式のファイルには対応していません。") + kTellTeacher;
    case Reason::SharedFormula:
        return QStringLiteral("ランキングのセルに、ほかのセルと共有している数式があります。") +
               kTellTeacher;
    case Reason::NotAFile:
        return QStringLiteral("ファイルではなく、フォルダーなどになっています。") + kTellTeacher;
    case Reason::DanglingLink:
        return QStringLiteral("ファイルが見つかりません。リンク先がありません。") + kTellTeacher;
    case Reason::CannotOpen:
        return QStringLiteral("ファイルを開けません。") + kRetryThenTeacher;
    case Reason::NoReadPermission:
        return QStringLiteral("ファイルを読む権限がありません。") + kTellTeacher;
    case Reason::CannotRead:
        return QStringLiteral("ファイルを読めません。") + kRetryThenTeacher;
    case Reason::CannotStat:
        return QStringLiteral("ファイルの情報を読めません。") + kRetryThenTeacher;
    case Reason::FileReadOnly:
        return QStringLiteral("ファイルが読み取り専用になっています。") + kTellTeacher;
    case Reason::HardLinks:
        return QStringLiteral("ファイルにハードリンクで別の名前が付いているため、"
                              "書き込むと別々のファイルに分かれてしまいます。") +
               kTellTeacher;
    case Reason::RemovedWhileEditing:
        return QStringLiteral("登録の途中で、ファイルが削除されたか、\n別の場所に移されました。"
                              "もう一度お試しください");
    case Reason::KeptChanging:
        return QStringLiteral("ほかのプログラムがファイルを書き換え続けています。") + kTellTeacher;
    case Reason::CannotCreateFolder:
        return QStringLiteral("ファイルを置くフォルダーを作れません。") + kTellTeacher;
    case Reason::CannotCreateWorkbook:
        return QStringLiteral("新しいファイルを作れません。") + kTellTeacher;
    case Reason::DiskFull:
        return QStringLiteral("ディスクがいっぱいです。") + kTellTeacher;
    case Reason::FileSizeLimit:
        return QStringLiteral("ファイルの大きさの上限を超えます。") + kTellTeacher;
    case Reason::ReadOnlyDrive:
        return QStringLiteral("読み取り専用のドライブです。") + kTellTeacher;
    case Reason::NoWritePermission:
        return QStringLiteral("フォルダーに書き込む権限がありません。") + kTellTeacher;
    case Reason::CannotKeepGroup:
        if (argument.isEmpty())
            return QStringLiteral("ファイルのグループを保てないため、ほかの人が使えなくなります。"
                                  "あなたはファイルのグループに入っていません。") +
                   kTellTeacher;
        return QStringLiteral("ファイルのグループを保てないため、ほかの人が使えなくなります。"
                              "あなたはファイルのグループ「%1」に入っていません。")
                   .arg(argument) +
               kTellTeacher;
    case Reason::StickyFolder:
        return QStringLiteral("フォルダーにスティッキービットが付いているため、ほかの人（%1）の"
                              "ファイルは置き換えられません。")
                   .arg(argument) +
               kTellTeacher;
    case Reason::CannotWrite:
        return QStringLiteral("保存先に書き込めません。") + kRetryThenTeacher;
    case Reason::AmbiguousParts:
        return QStringLiteral("ファイルの中に、大文字と小文字だけが違う同じ名前の部分があり、"
                              "どちらが正しいか決められません。") +
               kTellTeacher;
    case Reason::LockBusyHere:
        return QStringLiteral("このパソコンのほかのワクモコが使っています。"
                              "しばらく待ってから、もう一度お試しください");
    case Reason::LockBusyElsewhere:
        return QStringLiteral("ほかのパソコンのワクモコが使っています。"
                              "しばらく待ってから、もう一度お試しください");
    case Reason::LockIsFolder:
        return QStringLiteral("ロックファイル「%1」の場所に、\nフォルダーがあります。")
                   .arg(fileName(argument)) +
               kTellTeacher;
    case Reason::LockIsLink:
        return QStringLiteral("ロックファイル「%1」の場所に、\nシンボリックリンクがあります。")
                   .arg(fileName(argument)) +
               kTellTeacher;
    case Reason::LockIsOther:
        return QStringLiteral("ロックファイル「%1」の場所に、\nファイルではないものがあります。")
                   .arg(fileName(argument)) +
               kTellTeacher;
    case Reason::LockFolderForbidden:
        return QStringLiteral("フォルダーが読み取り専用か、書き込む権限がありません。") +
               kTellTeacher;
    case Reason::LockFolderMissing:
        return QStringLiteral("ファイルを置くフォルダーが見つかりません。") + kTellTeacher;
    case Reason::SpecialFolder:
        return QStringLiteral("このフォルダーは /proc などと同じシステムの特別なフォルダーで、"
                              "ファイルを作れません。") +
               kTellTeacher;
    case Reason::LockTryAgain:
        return QStringLiteral("ロックファイルを作れません。もう一度お試しください");
    case Reason::LockCannotCreate:
        return QStringLiteral("ロックファイルを作れません。") + kRetryThenTeacher;
    case Reason::NameTooLong:
        return QStringLiteral("ファイルの名前か、フォルダーをたどる道のり（パス）が"
                              "長すぎます。") +
               kTellTeacher;
    case Reason::NotInGroup:
        return QStringLiteral("このフォルダーに書き込めるのはグループ「%1」の人だけで、"
                              "あなたはそのグループに入っていません。")
                   .arg(argument) +
               kTellTeacher;
    case Reason::OpenInSpreadsheet:
        // Whoever has it open closes it, most often the teacher; the pupil can only wait.
        if (argument.isEmpty())
            return QStringLiteral("表計算ソフトで開かれています。"
                                  "閉じてもらってから、もう一度お試しください");
        return QStringLiteral("%1 が表計算ソフトで開いています。"
                              "閉じてもらってから、もう一度お試しください")
            .arg(argument);
    case Reason::LockStarting:
        return QStringLiteral("ほかのワクモコが登録を始めるところです。"
                              "しばらく待ってから、もう一度お試しください");
    case Reason::ShareUnreachable:
        return QStringLiteral("ファイルのあるフォルダーにつながりません。フォルダーがないか、\n"
                              "ネットワークの共有フォルダーがつながっていません。") +
               kTellTeacher;
    case Reason::LockTakenOver:
        return QStringLiteral("保存に時間がかかっているあいだに、ほかのワクモコが順番を"
                              "引き継ぎました。ランキングファイルには何も書いていません。"
                              "もう一度お試しください");
    case Reason::LockNotOverwritable:
        return QStringLiteral("ファイルのそばに、ほかの人のロックファイルがあり、"
                              "あなたには置き換えられません。") +
               kTellTeacher;
    }
    return {};
}

QString message(const Outcome& outcome) {
    QString text;
    switch (outcome.kind) {
    case Outcome::Kind::Ok:
        return {};
    case Outcome::Kind::ReadFailed:
        text = QStringLiteral("ランキングファイル「%1」を読み込めませんでした。");
        break;
    case Outcome::Kind::WriteFailed:
        text = QStringLiteral("ランキングファイル「%1」に書き込めませんでした。");
        break;
    case Outcome::Kind::LockBusy:
        text = QStringLiteral("ランキングファイル「%1」は使用中です。");
        break;
    }
    // The reason is a sentence of its own rather than a bracketed aside, so that the box never
    // wraps a closing bracket onto a line by itself.
    text = text.arg(fileName(outcome.path));
    const QString why = reasonText(outcome.reason, outcome.argument);
    if (!why.isEmpty())
        text += u'\n' + sentencesOnLines(why);
    if (namesTheFolder(outcome.reason))
        text += QStringLiteral("\nフォルダー：") +
                QDir::toNativeSeparators(QFileInfo(outcome.path).absolutePath());
    return text;
}

QString keptFileProblem(const Outcome& outcome) {
    if (outcome.ok())
        return {};
    // The file's own name (a hash of the workbook's path) says nothing to anyone; its folder
    // is where the teacher looks.
    QString text = outcome.kind == Outcome::Kind::ReadFailed
                       ? QStringLiteral("このパソコンに保管した記録のファイルを読めませんでした。")
                       : QStringLiteral("このパソコンに記録を保管できませんでした。");
    // The workbook's sentence for a damaged file speaks of the .xlsx format.
    const QString why = outcome.reason == Reason::Damaged
                            ? QStringLiteral("ファイルが壊れています。") + kTellTeacher
                            : reasonText(outcome.reason, outcome.argument);
    if (!why.isEmpty())
        text += u'\n' + sentencesOnLines(why);
    if (!outcome.path.isEmpty())
        text += QStringLiteral("\nフォルダー：") +
                QDir::toNativeSeparators(QFileInfo(outcome.path).absolutePath());
    return text;
}

} // namespace ranking
