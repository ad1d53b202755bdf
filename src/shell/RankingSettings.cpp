// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/RankingSettings.h"

#include "shell/Game.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace shell {

namespace {

// Qt's settings files for the program, named by the organisation "wakumoko" without an
// application: one file per configuration folder rather than a folder of files.
const QString kFileName = QStringLiteral("wakumoko.conf");
const QString kKey = QStringLiteral("ranking/path");

// The path a settings file holds, if it holds one. An empty value counts as none, so that a
// line left blank does not hide the file under it.
std::optional<QString> pathIn(const QString& file) {
    const QSettings settings(file, QSettings::IniFormat);
    const QString value = settings.value(kKey).toString().trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

QStringList rankingSettingsFiles() {
    // XDG_CONFIG_HOME, then the folders of XDG_CONFIG_DIRS, as Qt reads them (~/.config and
    // /etc/xdg where they are unset).
    QStringList files;
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << QDir(folder).filePath(kFileName);
    return files;
}

QString expandHome(const QString& path, const QString& home) {
    for (const QLatin1String start :
         {QLatin1String("${HOME}"), QLatin1String("$HOME"), QLatin1String("~")}) {
        if (!path.startsWith(start))
            continue;
        const QStringView rest = QStringView(path).sliced(start.size());
        if (rest.isEmpty() || rest.startsWith(u'/'))
            return home + rest.toString();
        // "~taro/…" or "$HOMEWORK/…": another account's folder or another variable, which a
        // settings line has no business naming; left as written.
        return path;
    }
    return path;
}

RankingPlace findRankingPlace(const std::optional<QString>& commandLine) {
    RankingPlace place;
    if (commandLine) {
        place.path = *commandLine;
        place.from = RankingPlace::From::CommandLine;
        return place;
    }
    std::optional<QString> found;
    const QStringList files = rankingSettingsFiles();
    for (const QString& file : files) {
        if ((found = pathIn(file))) {
            place.from = file == files.first() ? RankingPlace::From::UserSettings
                                               : RankingPlace::From::SystemSettings;
            place.settingsFile = file;
            break;
        }
    }
    if (!found) {
        place.path = defaultRankingPath();
        place.fault = defaultRankingPathFault(place.path);
        return place;
    }
    const QString home = QDir::homePath();
    place.path = expandHome(*found, home);
    // A home folder whose name is not UTF-8 decodes with U+FFFD: another folder than meant.
    if (place.path != *found && home.contains(QChar::ReplacementCharacter))
        place.fault = QStringLiteral("HOME");
    return place;
}

} // namespace shell
