// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the ranking workbook is: --ranking, else the path in the settings files, else the
// player's data folder. A lab's administrator writes the system-wide file once for every
// account; a player's own file, and the command line, go over it.

#include <QString>
#include <QStringList>

#include <optional>

namespace shell {

struct RankingPlace {
    enum class From { CommandLine, UserSettings, SystemSettings, Default };
    QString path;
    From from = From::Default;
    QString settingsFile; // the file whose [ranking] path decided, for the settings
    // An environment variable whose value is not UTF-8 and which the path was built from
    // (HOME, XDG_DATA_HOME); empty when the path is usable.
    QString fault;
};

// The settings files, most important first: the player's ($XDG_CONFIG_HOME/wakumoko.conf),
// then one per folder of XDG_CONFIG_DIRS (/etc/xdg/wakumoko.conf when it is unset).
QStringList rankingSettingsFiles();

// `commandLine` is the value of --ranking when it was given.
RankingPlace findRankingPlace(const std::optional<QString>& commandLine);

// `~`, `$HOME` or `${HOME}` at the start of `path` (alone or before a slash) replaced with the
// home folder, so that one line serves every account; other paths as they are.
QString expandHome(const QString& path, const QString& home);

} // namespace shell
