// wakumoko: the program. Everything else lives in the core library.

#include "shell/CommandLine.h"

#include <QApplication>

#include <cstring>

int main(int argc, char* argv[]) {
    // The tools that show no window work without a display (over ssh, in CI).
    for (int i = 1; i < argc; ++i)
        for (const char* tool :
             {"--print-ranking", "--snapshot", "--help", "-h", "--version", "-v"})
            if (std::strcmp(argv[i], tool) == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return shell::runCommandLine(app);
}
