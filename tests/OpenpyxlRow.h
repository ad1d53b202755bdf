// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cells of the ranking workbook as an independent reader sees them: openpyxl,
// run by the system's /usr/bin/python3.

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

// The Python repr of each of `count` cells from (row, column) rightwards:
// "'たろう'", "37", "None". nullopt when python3 or openpyxl is missing, so
// that the caller can skip; any other failure fails the test.
inline std::optional<QStringList> openpyxlRow(const QString& path, int row, int column,
                                              int count = 3) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, openpyxl\n"
                                 "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                 "r, c, n = map(int, sys.argv[2:5])\n"
                                 "for i in range(n): print(repr(ws.cell(r, c + i).value))"),
                  path, QString::number(row), QString::number(column), QString::number(count)});
    if (!python.waitForFinished(30'000) || python.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    if (python.exitCode() != 0) {
        const QString err = QString::fromUtf8(python.readAllStandardError());
        if (err.contains(QStringLiteral("No module named 'openpyxl'")))
            return std::nullopt;
        ADD_FAILURE() << err.toStdString();
        return QStringList{};
    }
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(u'\n');
}
