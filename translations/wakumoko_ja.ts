<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>CommandLine</name>
    <message>
        <source>Show this help and exit.</source>
        <translation>このヘルプを表示して終了します。</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>バージョンを表示して終了します。</translation>
    </message>
    <message>
        <source>Keep the rankings in the workbook PATH (for example a shared one).</source>
        <translation>ランキングをブック PATH に記録します(共有のブックなど)。</translation>
    </message>
    <message>
        <source>PATH</source>
        <translation>PATH</translation>
    </message>
    <message>
        <source>Open the screen NAME instead of the main menu.</source>
        <translation>メインメニューの代わりに画面 NAME を開きます。</translation>
    </message>
    <message>
        <source>NAME</source>
        <translation>NAME</translation>
    </message>
    <message>
        <source>Write DIR/NAME.png for every screen and a few moments of play, then exit.</source>
        <translation>画面とプレイの場面を DIR/NAME.png に書き出して終了します。</translation>
    </message>
    <message>
        <source>DIR</source>
        <translation>DIR</translation>
    </message>
    <message>
        <source>Print the three rankings as a tab-separated table, then exit.</source>
        <translation>三つのランキングをタブ区切りの表で出力して終了します。</translation>
    </message>
    <message>
        <source>ワクモコ: four Japanese mini-games.</source>
        <translation>ワクモコ: 四つのミニゲーム集。</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>余分な引数 &apos;%1&apos; があります</translation>
    </message>
    <message>
        <source>--ranking needs the path of a workbook</source>
        <translation>--ranking にはブックのパスが必要です</translation>
    </message>
    <message>
        <source>--ranking: the path is not valid UTF-8; rename the file or folder, or choose another path</source>
        <translation>--ranking: パスが UTF-8 として正しくありません。ファイルかフォルダーの名前を変えるか、別のパスを選んでください</translation>
    </message>
    <message>
        <source>--%1 needs a value</source>
        <translation>--%1 には値が必要です</translation>
    </message>
    <message>
        <source>--%1 and --%2 cannot be used together</source>
        <translation>--%1 と --%2 は一緒に使えません</translation>
    </message>
    <message>
        <source>Try &apos;wakumoko --help&apos; for more information.</source>
        <translation>詳しくは &apos;wakumoko --help&apos; を見てください。</translation>
    </message>
    <message>
        <source>no display to open the game on (DISPLAY is not set)</source>
        <translation>ゲームを表示するディスプレイがありません (DISPLAY が設定されていません)</translation>
    </message>
    <message>
        <source>cannot open a window on display %1</source>
        <translation>ディスプレイ %1 にウィンドウを開けません</translation>
    </message>
    <message>
        <source>cannot write the pictures to %1: %2</source>
        <translation>%1 に画像を書き出せません: %2</translation>
    </message>
    <message>
        <source>%1 pictures written to %2</source>
        <translation>%1 枚の画像を %2 に書き出しました</translation>
    </message>
    <message>
        <source>no screen named &apos;%1&apos; (screens: %2)</source>
        <translation>&apos;%1&apos; という画面はありません (画面: %2)</translation>
    </message>
    <message>
        <source>mole</source>
        <translation>モグラ叩き</translation>
    </message>
    <message>
        <source>renda</source>
        <translation>連打</translation>
    </message>
    <message>
        <source>slot</source>
        <translation>スロット</translation>
    </message>
    <message>
        <source>corner	place	name	score	comment</source>
        <translation>コーナー	順位	名前	得点	コメント</translation>
    </message>
    <message>
        <source>%1 is not valid UTF-8, so the rankings&apos; folder cannot be found: set %1 to a UTF-8 path, or choose a workbook with --ranking</source>
        <translation>%1 が UTF-8 ではないため、ランキングのフォルダが決められません: %1 を UTF-8 のパスに直すか、--ranking でブックを指定してください</translation>
    </message>
    <message>
        <source>cannot open a window on Wayland display %1 without XWayland: install qt6-wayland</source>
        <translation>XWayland のない Wayland のディスプレイ %1 には窓を開けません: qt6-wayland を入れてください</translation>
    </message>
    <message>
        <source>set by --ranking</source>
        <translation>--ranking による</translation>
    </message>
    <message>
        <source>set by &quot;path&quot; in [ranking] of %1</source>
        <translation>%1 の [ranking] の &quot;path&quot; による</translation>
    </message>
    <message>
        <source>the default: no --ranking, and no &quot;path&quot; in [ranking] of %1</source>
        <translation>既定の場所: --ranking がなく、%1 の [ranking] に &quot;path&quot; がありません</translation>
    </message>
    <message>
        <source> or </source>
        <translation>、</translation>
    </message>
    <message>
        <source>Ranking workbook: %1</source>
        <translation>ランキングのファイル: %1</translation>
    </message>
</context>
</TS>
