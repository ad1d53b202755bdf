#pragma once
// The program's command line: options, then the game or one of its tools.

class QApplication;

namespace shell {

// Sets up the application (names, style, fonts) the same way for the
// program, the tests and the benchmarks.
void setUpApplication(QApplication& app);

// Whether the command line starts the game, as opposed to a tool that shows
// no window (help, snapshots, the ranking table), or a command line to refuse
// where there is no display; decided before the application exists, so that
// those work without a display.
bool commandLineShowsWindows(int argc, char* argv[]);

// Parses the options and runs what they ask for; returns the exit code (2 for
// a command line that is refused, with the usage text).
int runCommandLine(QApplication& app);

} // namespace shell
