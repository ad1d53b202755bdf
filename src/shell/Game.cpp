// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Game.h"

#include "ikusei/IkuseiArena.h"
#include "ikusei/IkuseiCare.h"
#include "ikusei/IkuseiRules.h"
#include "ikusei/IkuseiSelect.h"
#include "ikusei/IkuseiTitle.h"
#include "mogura/MoguraField.h"
#include "mogura/MoguraMenu.h"
#include "mogura/MoguraResult.h"
#include "mogura/MoguraRules.h"
#include "ranking/RankingBoard.h"
#include "renda/RendaGame.h"
#include "renda/RendaMenu.h"
#include "renda/RendaResult.h"
#include "renda/RendaRules.h"
#include "shell/HiddenPages.h"
#include "shell/MainScreen.h"
#include "suroto/SurotoGame.h"
#include "suroto/SurotoMenu.h"
#include "suroto/SurotoResult.h"
#include "suroto/SurotoRules.h"

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QStringDecoder>

namespace shell {

// Assembles the game around one set of shared variables and works out where its rankings are kept
// by default. The constructor registers the screens under one runtime and hands the shared
// variables and the rankings to those that need them; opening the first screen is left to the
// caller. The rankings are built from references to the shared variables and the runtime, so both
// members have to stay declared before them in the class. The two path functions work without a
// Game, so the path can be checked before one is built.
Game::Game(forms::Services services, QString rankingPath, bool showWindows, int lockWaitMs)
    : runtime_(services, showWindows),
      rankings_(std::move(rankingPath), shared_, runtime_, lockWaitMs) {
    // Arguments given to add() follow the runtime in the screen's constructor:
    // add<RendaResult>(shared_) matches RendaResult(runtime, shared).
    runtime_.add<MainScreen>(shared_);
    runtime_.add<KakusiScreen>();
    runtime_.add<Kakusi2Screen>();
    runtime_.add<renda::RendaMenu>();
    runtime_.add<renda::RendaRules>();
    runtime_.add<renda::RendaGame>(shared_, rankings_);
    runtime_.add<renda::RendaResult>(shared_);
    runtime_.add<mogura::MoguraMenu>();
    runtime_.add<mogura::MoguraRules>();
    runtime_.add<mogura::MoguraField>(shared_, rankings_);
    runtime_.add<mogura::MoguraResult>(shared_);
    runtime_.add<suroto::SurotoMenu>();
    runtime_.add<suroto::SurotoRules>();
    runtime_.add<suroto::SurotoGame>(shared_, rankings_);
    runtime_.add<suroto::SurotoResult>(shared_);
    runtime_.add<ikusei::IkuseiTitle>();
    runtime_.add<ikusei::IkuseiRules>();
    runtime_.add<ikusei::IkuseiCare>(shared_);
    runtime_.add<ikusei::IkuseiSelect>(shared_);
    runtime_.add<ikusei::IkuseiArena>(shared_);
    // One class serves three boards, told apart only by the description passed in; the view boards
    // below work the same way.
    for (const auto* board : {&ranking::kRenrank, &ranking::kMogurarank, &ranking::kSurotorank})
        runtime_.add<ranking::RegisterBoard>(*board, shared_, rankings_);
    for (const auto* board : {&ranking::kRentest, &ranking::kMoguratest, &ranking::kSurototest})
        runtime_.add<ranking::ViewBoard>(*board, shared_, rankings_);
}

QString defaultRankingPath() {
    // Qt builds this folder from the application name, so the name has to be set before the call.
    // Nothing is created here.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(dir).filePath(QStringLiteral("ランキング.xlsx"));
}

namespace {

bool isUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder works lazily: converting its result to a QString is what runs it. Without this
    // otherwise unused variable, hasError() would have nothing to report.
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

} // namespace

QString defaultRankingPathFault(const QString& path) {
    // A name that is not UTF-8 is decoded with U+FFFD in place of its bad
    // bytes: a folder of that name is another folder than the one meant.
    if (!path.contains(QChar::ReplacementCharacter))
        return {};
    // The raw bytes are needed here, since the decoded path no longer shows which variable held
    // the bad ones.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // XDG_DATA_HOME is blamed only when it is set and fails to decode; if it is unset, empty or
    // valid UTF-8, the fault is put on HOME.
    return !dataHome.isEmpty() && !isUtf8(dataHome) ? QStringLiteral("XDG_DATA_HOME")
                                                    : QStringLiteral("HOME");
}

} // namespace shell
