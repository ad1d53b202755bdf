// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test that needs a tool the machine lacks (a locale, python3 with
// openpyxl, an X server...) says so: a skip with the reason, or a failure
// where WAKUMOKO_REQUIRE_TOOLS=1 (CI), so that nothing goes untested unseen.

#include <QtGlobal>
#include <gtest/gtest.h>

inline bool toolsRequired() {
    return qEnvironmentVariable("WAKUMOKO_REQUIRE_TOOLS") == QLatin1String("1");
}

// Ends the test: failed if tools are required, else skipped; `reason` says
// what is missing.
#define SKIP_WITHOUT_TOOL(reason)                                                                  \
    do {                                                                                           \
        if (toolsRequired())                                                                       \
            FAIL() << (reason) << " (WAKUMOKO_REQUIRE_TOOLS=1)";                                   \
        else                                                                                       \
            GTEST_SKIP() << (reason);                                                              \
    } while (false)
