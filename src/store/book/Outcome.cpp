// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/Outcome.h"

#include <QDir>

#include <QFileInfo>
#include <cerrno>

namespace store {

QString reasonText(Reason reason, const QString& argument) {
    switch (reason) {
    case Reason::None:
        return {};
    case Reason::Damaged:
        return QStringLiteral("ファイルが壊れているか、Excel 形式（.xlsx）ではありません");
    case Reason::TooComplex:
        return QStringLiteral("ファイルが大きすぎるか、中身が複雑すぎます");
    case Reason::FileTooLarge:
        return QStringLiteral("ファイルが大きすぎます");
    case Reason::NoWorksheet:
        return QStringLiteral("選ばれているシートが見つからないか、表のシートではありません");
    case Reason::Unsupported:
        return QStringLiteral("この形式のファイルには対応していません");
    case Reason::SharedFormula:
        return QStringLiteral("ランキングのセルに、ほかのセルと共有している数式があります。"
                              "その数式を消してから、もう一度お試しください");
    case Reason::NotAFile:
        return QStringLiteral("ファイルではなく、フォルダーなどになっています");
    case Reason::DanglingLink:
        return QStringLiteral("ファイルが見つかりません（リンク先がありません）");
    case Reason::CannotOpen:
        return QStringLiteral("ファイルを開けません");
    case Reason::NoReadPermission:
        return QStringLiteral("ファイルを読む権限がありません");
    case Reason::CannotRead:
        return QStringLiteral("ファイルを読めません");
    case Reason::CannotStat:
        return QStringLiteral("ファイルの情報を読めません");
    case Reason::FileReadOnly:
        return QStringLiteral("ファイルが読み取り専用になっています");
    case Reason::HardLinks:
        return QStringLiteral("ファイルにハードリンクで別の名前が付いているため、"
                              "書き込むと別々のファイルに分かれてしまいます。"
                              "ハードリンクの代わりにシンボリックリンクを使ってください");
    case Reason::RemovedWhileEditing:
        return QStringLiteral("登録の途中で、ファイルが削除されたか、別の場所に移されました");
    case Reason::KeptChanging:
        return QStringLiteral("ほかのプログラムがファイルを書き換え続けています。"
                              "表計算ソフトで開いていたら閉じてください");
    case Reason::CannotCreateFolder:
        return QStringLiteral("ファイルを置くフォルダーを作れません");
    case Reason::CannotCreateWorkbook:
        return QStringLiteral("新しいファイルを作れません");
    case Reason::DiskFull:
        return QStringLiteral("ディスクがいっぱいです");
    case Reason::FileSizeLimit:
        return QStringLiteral("ファイルの大きさの上限を超えます");
    case Reason::ReadOnlyDrive:
        return QStringLiteral("読み取り専用のドライブです");
    case Reason::NoWritePermission:
        return QStringLiteral("フォルダーに書き込む権限がありません");
    case Reason::CannotKeepGroup:
        if (argument.isEmpty())
            return QStringLiteral("ファイルのグループを保てないため、ほかの人が使えなくなります。"
                                  "ファイルのグループに入っている人が登録してください");
        return QStringLiteral("ファイルのグループを保てないため、ほかの人が使えなくなります。"
                              "ファイルのグループ「%1」に入っている人が登録してください")
            .arg(argument);
    case Reason::StickyFolder:
        return QStringLiteral("フォルダーにスティッキービットが付いているため、ほかの人（%1）の"
                              "ファイルは置き換えられません。ファイルの持ち主が登録するか、"
                              "スティッキービットのないフォルダーにファイルを置いてください")
            .arg(argument);
    case Reason::CannotWrite:
        return QStringLiteral("保存先に書き込めません");
    case Reason::AmbiguousParts:
        return QStringLiteral("ファイルの中に、大文字と小文字だけが違う同じ名前の部分があり、"
                              "どちらが正しいか決められません");
    case Reason::LockBusyHere:
        return QStringLiteral("このパソコンのほかのワクモコが使っています。"
                              "しばらく待ってから、もう一度お試しください");
    case Reason::LockBusyElsewhere:
        return QStringLiteral("ほかのパソコンのワクモコが使っています。"
                              "しばらく待ってから、もう一度お試しください");
    case Reason::LockIsFolder:
        return QStringLiteral("ロックファイル「%1」の場所にフォルダーがあります。"
                              "そのフォルダーを移すか消してください")
            .arg(argument);
    case Reason::LockIsLink:
        return QStringLiteral("ロックファイル「%1」の場所にシンボリックリンクがあります。"
                              "そのリンクを消してください")
            .arg(argument);
    case Reason::LockIsOther:
        return QStringLiteral("ロックファイル「%1」の場所にファイルではないものがあります。"
                              "それを移すか消してください")
            .arg(argument);
    case Reason::LockFolderForbidden:
        return QStringLiteral("フォルダーが読み取り専用か、書き込む権限がありません");
    case Reason::LockFolderMissing:
        return QStringLiteral("ファイルを置くフォルダーが見つかりません");
    case Reason::SpecialFolder:
        return QStringLiteral("このフォルダーは /proc などと同じシステムの特別なフォルダーで、"
                              "ファイルを作れません");
    case Reason::LockTryAgain:
        return QStringLiteral("ロックファイルを作れません。もう一度お試しください");
    case Reason::LockCannotCreate:
        return QStringLiteral("ロックファイルを作れません");
    case Reason::NameTooLong:
        return QStringLiteral("ファイルの名前か、フォルダーをたどる道のり（パス）が長すぎます。"
                              "もっと短い名前や、浅いフォルダーを使ってください");
    case Reason::NotInGroup:
        return QStringLiteral("このフォルダーに書き込めるのはグループ「%1」の人だけで、"
                              "あなたはそのグループに入っていません")
            .arg(argument);
    case Reason::OpenInSpreadsheet:
        if (argument.isEmpty())
            return QStringLiteral("表計算ソフトで開かれています。"
                                  "ファイルを閉じてから、もう一度お試しください");
        return QStringLiteral("%1 が表計算ソフトで開いています。"
                              "ファイルを閉じてから、もう一度お試しください")
            .arg(argument);
    case Reason::LockStarting:
        return QStringLiteral("ほかのワクモコが登録を始めるところです。"
                              "しばらく待ってから、もう一度お試しください");
    case Reason::ShareUnreachable:
        return QStringLiteral("ランキングのフォルダーにつながりません。"
                              "先生に知らせてください");
    case Reason::LockTakenOver:
        return QStringLiteral("保存に時間がかかったため、ほかのワクモコが先に登録しました。"
                              "もう一度お試しください");
    case Reason::LockNotOverwritable:
        return QStringLiteral("ほかの人の使用中の印が残っていて、消すことができません。"
                              "先生に知らせてください");
    }
    return {};
}

Reason mediumErrorReason(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return Reason::DiskFull;
    case EFBIG:
        return Reason::FileSizeLimit;
    case EROFS:
        return Reason::ReadOnlyDrive;
    default:
        return Reason::None;
    }
}

QString Outcome::message() const {
    QString text;
    switch (kind) {
    case Kind::Ok:
        return {};
    case Kind::ReadFailed:
        text = QStringLiteral("ランキングファイルを読み込めませんでした。\n%1\n（%2）");
        break;
    case Kind::WriteFailed:
        text = QStringLiteral("ランキングファイルに書き込めませんでした。\n%1\n（%2）");
        break;
    case Kind::LockBusy:
        text = QStringLiteral("ランキングファイルは使用中です。\n%1\n（%2）");
        break;
    }
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    return text.arg(shown, reasonText(reason, argument));
}

} // namespace store
