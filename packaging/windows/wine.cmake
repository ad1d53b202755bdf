# SPDX-License-Identifier: GPL-3.0-or-later
# Included by mingw-w64-x86_64.cmake: programs cross-built for Windows run
# under Wine (CMAKE_CROSSCOMPILING_EMULATOR, which ctest and add_custom_command
# use), finding the DLLs in the prefix's bin/ (Qt, libzip, zlib and the
# compiler's runtime, all copied there by scripts/windows).
#
# QT_FORCE_STDERR_LOGGING: without a console, which Wine does not give a
#   program it runs from a pipe, Qt sends qDebug() and QtTest's report to
#   OutputDebugString, where ctest never sees them. Wine keeps the host's
#   QT_* variables from Windows programs and passes WINEQT_* on as QT_*.
# WINEDLLOVERRIDES: a fresh Wine prefix would otherwise offer to download
#   Mono and Gecko, in a dialog box nobody answers.
# WINEDEBUG: Wine's notes about what it leaves unimplemented are left out;
#   its errors (a DLL not found) stay. Set WINEDEBUG when configuring to
#   choose otherwise.

# The 64-bit loader itself: /usr/bin/wine first looks for the 32-bit one and
# says so on every run.
find_program(WAKUMOKO_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(NOT WAKUMOKO_WINE)
  return()
endif()
if(DEFINED ENV{WINEDEBUG})
  set(_wakumoko_winedebug "$ENV{WINEDEBUG}")
else()
  set(_wakumoko_winedebug fixme-all)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env
  WINEQT_FORCE_STDERR_LOGGING=1 "WINEDLLOVERRIDES=mscoree,mshtml=" "WINEDEBUG=${_wakumoko_winedebug}")
if(WAKUMOKO_WINDOWS_PREFIX)
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR "WINEPATH=Z:${WAKUMOKO_WINDOWS_PREFIX}/bin")
endif()
list(APPEND CMAKE_CROSSCOMPILING_EMULATOR "${WAKUMOKO_WINE}")
