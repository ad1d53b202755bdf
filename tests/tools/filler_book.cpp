// SPDX-License-Identifier: GPL-3.0-or-later
// Makes a large ranking workbook for tests of slow saves: the rankings' sheet with rows of
// other cells to the right of the corners, added until the file has at least the size asked
// for. The text is pseudo-random (a fixed seed), so that it hardly compresses and every run
// makes the same file.
//   filler_book PATH MEGABYTES
// Exit status 0 when made, 1 on failure (message on stderr), 2 on bad arguments.

#include "book/RankingBook.h"
#include "ranking/Messages.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

using namespace store;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool isNumber = false;
    const int megabytes = args.value(2).toInt(&isNumber);
    if (args.size() != 3 || !isNumber || megabytes < 1 || megabytes > 40) {
        std::fprintf(stderr, "usage: filler_book PATH MEGABYTES (1 to 40)\n");
        return 2;
    }
    const qint64 target = qint64(megabytes) << 20;
    RankingBook book(args[1]);
    quint64 state = 0x2545f4914f6cdd1dULL;
    const auto text = [&] {
        static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        QString s(48, QLatin1Char(' '));
        for (QChar& c : s) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            c = QLatin1Char(kDigits[(state >> 33) % 62]);
        }
        return s;
    };
    int nextRow = 1;
    // Rows in steps sized from what the last step added, so that a few saves reach the size.
    int step = 2000;
    for (int save = 0; save < 20; ++save) {
        const Outcome outcome = book.modify(
            [&](Sheet& sheet) {
                for (int row = nextRow; row < nextRow + step; ++row)
                    for (int col = 20; col < 30; ++col)
                        sheet.setText(row, col, text());
            },
            0);
        if (!outcome.ok()) {
            std::fprintf(stderr, "%s\n%s\n", ranking::message(outcome).toUtf8().constData(),
                         outcome.detail.toUtf8().constData());
            return 1;
        }
        nextRow += step;
        const qint64 size = QFileInfo(args[1]).size();
        if (size >= target) {
            std::printf("%lld bytes, %d rows of filler\n", static_cast<long long>(size),
                        nextRow - 1);
            return 0;
        }
        const qint64 perRow = size / (nextRow - 1);
        step = int((target - size) / perRow) + 100;
    }
    std::fprintf(stderr, "the workbook did not reach %d MB\n", megabytes);
    return 1;
}
