// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole game on test services, as every screen test uses it: see
// shell/ScriptedGame.h. Windows are real widgets on the offscreen platform.

#include "shell/ScriptedGame.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

using Harness = shell::ScriptedGame;
