// wakumoko: the program. Everything else lives in the core library.

#include "shell/CommandLine.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The tools that show no window work without a display (over ssh, in CI).
    if (!shell::commandLineShowsWindows(argc, argv) &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return shell::runCommandLine(app);
}
