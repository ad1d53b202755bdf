// SPDX-License-Identifier: GPL-3.0-or-later
// Registers one entry in a ranking workbook the way a register board does, for tests that run
// several copies at once:
//   ranking_register PATH mole|renda|slot NAME SCORE [COMMENT]
// The entry goes into the corner's top three by score (after entries with an equal score).
// Exit status 0 when registered, 1 on failure (message on stderr), 2 on bad arguments.

#include "book/Corner.h"
#include "book/RankingBook.h"
#include "ranking/Messages.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <vector>

using namespace store;

int main(int argc, char** argv) {
    // As the game does: a file-size limit fails the save instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: ranking_register PATH mole|renda|slot NAME SCORE [COMMENT]\n");
        return 2;
    }
    if (args[1].contains(QChar::ReplacementCharacter)) { // bytes that are not UTF-8
        std::fprintf(stderr, "the path is not valid UTF-8\n");
        return 2;
    }
    Corner corner = Corner::Mole;
    bool known = false;
    for (const Corner c : kAllCorners)
        if (args[2] == QLatin1String(cornerKey(c)))
            corner = c, known = true;
    bool isNumber = false;
    const int score = args[4].toInt(&isNumber);
    if (!known || !isNumber) {
        std::fprintf(stderr, "bad corner or score\n");
        return 2;
    }
    const QString name = args[3];
    const QString comment = args.value(5);

    struct Entry {
        QString name;
        qint16 score;
        QString comment;
    };
    const auto insert = [&](Sheet& sheet) {
        const Columns cols = columnsOf(corner);
        std::vector<Entry> top;
        for (int place = 0; place < kPlaces; ++place) {
            const int row = kFirstRow + place;
            if (!sheet.text(row, cols.name).isEmpty())
                top.push_back({sheet.text(row, cols.name), sheet.score(row, cols.score),
                               sheet.text(row, cols.comment)});
        }
        auto at = top.begin();
        while (at != top.end() && at->score >= score)
            ++at;
        top.insert(at, {name, qint16(score), comment});
        for (int place = 0; place < kPlaces && place < int(top.size()); ++place) {
            const int row = kFirstRow + place;
            sheet.setText(row, cols.name, top[size_t(place)].name);
            sheet.setNumber(row, cols.score, top[size_t(place)].score);
            sheet.setText(row, cols.comment, top[size_t(place)].comment);
        }
    };

    // One book for every try, as a register board keeps it: the time an abandoned lock has been
    // watched adds up across the tries, as across a player's retries.
    RankingBook book(args[1]);
    Outcome busy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const Outcome outcome = book.modify(insert, RankingBook::kDefaultLockWaitMs);
        if (outcome.kind == Outcome::Kind::LockBusy) {
            busy = outcome;
            continue;
        }
        if (!outcome.ok()) {
            std::fprintf(stderr, "%s\n%s\nreason %d\n",
                         ranking::message(outcome).toUtf8().constData(),
                         outcome.detail.toUtf8().constData(), int(outcome.reason));
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "lock stayed busy\n%s\nreason %d\n",
                 ranking::message(busy).toUtf8().constData(), int(busy.reason));
    return 1;
}
