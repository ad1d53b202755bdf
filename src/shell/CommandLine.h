#pragma once
// The program's command line: options, then the game or one of its tools.

class QApplication;

namespace shell {

// Sets up the application (names, style, fonts) the same way for the
// program, the tests and the benchmarks.
void setUpApplication(QApplication& app);

// Parses the options and runs what they ask for; returns the exit code.
int runCommandLine(QApplication& app);

} // namespace shell
