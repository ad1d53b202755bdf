// SPDX-License-Identifier: GPL-3.0-or-later
// wakumoko: the program. Everything else lives in the core library.

#include "shell/CommandLine.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    shell::prepareStart(argc, argv);
    QApplication app(argc, argv);
    return shell::runCommandLine(app);
}
