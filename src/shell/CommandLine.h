// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's command line: options, then the game or one of its tools.

class QApplication;

namespace shell {

// Sets up the application (names, style, fonts) the same way for the
// program, the tests and the benchmarks.
void setUpApplication(QApplication& app);

// What has to happen before the application exists: a command line that
// shows no window (help, snapshots, the ranking table) gets the offscreen
// platform, so that it works without a display; a display that cannot be
// opened is reported in one line (exit status 1) instead of an abort; Qt's
// notes about the session that a player cannot act on are kept quiet.
void prepareStart(int argc, char* argv[]);

// Parses the options and runs what they ask for; returns the exit status:
// 0, 1 for a failure, 2 for a command line that is refused. Errors go to
// stderr as "wakumoko: ..." in the language of the help.
int runCommandLine(QApplication& app);

} // namespace shell
