#include "shell/Game.h"

#include "shell/HiddenPages.h"
#include "shell/MainScreen.h"
#include "shell/PlaceholderScreens.h"

#include <QDir>
#include <QStandardPaths>

namespace shell {

Game::Game(forms::Services services, QString rankingPath, bool showWindows)
    : rankingPath_(std::move(rankingPath)), runtime_(services, showWindows) {
    runtime_.add<MainScreen>(shared_);
    runtime_.add<KakusiScreen>();
    runtime_.add<Kakusi2Screen>();
    runtime_.add<PlaceholderScreen>(kRendaPlaceholder);
    runtime_.add<PlaceholderScreen>(kMoguraPlaceholder);
    runtime_.add<PlaceholderScreen>(kSurotoPlaceholder);
    runtime_.add<PlaceholderScreen>(kIkuseiPlaceholder);
}

QString defaultRankingPath() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(dir).filePath(QStringLiteral("ランキング.xlsx"));
}

} // namespace shell
